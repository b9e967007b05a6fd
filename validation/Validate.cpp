// olvar-validate: loads the built VST3 through JUCE's hosting and exercises it the way strict
// validators and demanding hosts do. Every check is a named case; a failed case prints why.
//
//   olvar-validate --plugin PATH [--group NAME]... [--quick] [--seed N] [--verbose]

#include "PluginProcessor.h"

#include "CommandLine.h"
#include "Options.h"
#include "PluginLocation.h"
#include "IgnoreXErrors.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ProcessThreads.h"
#include "RealtimeProbe.h"
#include "ScopedEnvironment.h"
#include "Vst3Bundle.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>


namespace
{
//==============================================================================
// Case bookkeeping.

olvar::validate::Options options;

// The score of one group: main adds the two counts for the number of cases, and the exit status
// depends on the failed counts alone.
struct Tally
{
    int passed = 0;
    int failed = 0;
};

// An entry appears with zero counts the first time its group is looked up, so a group that reports
// no case still prints a line of zeros in main.
std::map<std::string, Tally> tallies;
// Set by main before a group runs. Case reads it twice, for the name when it is built and for the
// tally when it is destroyed, so it must not change while a case is alive.
std::string currentGroup;

// A case collects failure messages; the first few are printed under its name.
class Case
{
public:
    // The group's name goes in front, so a case called load in the processing group is printed as
    // processing/load.
    explicit Case (std::string nameIn) : name (currentGroup + "/" + std::move (nameIn)) {}

    // The result is counted and printed when the case goes out of scope, so an early return or
    // break still reports it. The scope of the Case variable therefore decides when its line
    // appears and which checks belong to it.
    ~Case()
    {
        auto& tally = tallies[currentGroup];

        if (failures.empty())
        {
            ++tally.passed;

            if (options.verbose)
                std::cout << "  ok   " << name << "\n";
        }
        else
        {
            ++tally.failed;
            std::cout << "  FAIL " << name << "\n";

            // Long loops can fail thousands of times for one reason, so the list is cut: with
            // eight failures, five messages are printed and the line below adds "(3 more)".
            for (size_t i = 0; i < failures.size() && i < 5; ++i)
                std::cout << "       " << failures[i] << "\n";

            if (failures.size() > 5)
                std::cout << "       (" << failures.size() - 5 << " more)\n";
        }

        // Flushed for each case, so that the results so far are already out if a later case
        // crashes or hangs the process.
        std::cout.flush();
    }

    // Records the message only on failure and hands the condition back, so a caller can stop when
    // going on makes no sense, for example with a null instance. The message is an ordinary
    // argument: it is built on every call, passed or not, so nothing in it may depend on the
    // condition being true.
    bool check (bool condition, const std::string& message)
    {
        if (! condition)
            failures.push_back (message);

        return condition;
    }

    bool failed() const { return ! failures.empty(); }

private:
    std::string name;
    std::vector<std::string> failures;
};

// Joins its arguments into one string by streaming them left to right. Floating-point values get
// the stream's default six significant digits: enough to print 384000 in full, but two close
// values may look the same in a message.
template <typename... Parts>
std::string describe (const Parts&... parts)
{
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

//==============================================================================
// Hosting.

// Scanned once, as hosts do: describing the bundle makes (and destroys) an instance of its own.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int block = 512)
{
    static juce::VST3PluginFormat format;
    // The static is filled on the first call and kept for the rest of the run, so options.plugin
    // must be set before that call. A failed scan is kept as well: later calls return null without
    // trying again.
    static const auto description = []
    {
        juce::String error;
        return describeVst3 (format, options.plugin, error);
    }();

    if (description == nullptr)
        return nullptr;

    juce::String error;
    // The error text is dropped here. Callers learn of a failure only from the null pointer, and
    // the groups turn that into a failed load case or a skipped measurement.
    return format.createInstanceFromDescription (*description, rate, block, error);
}

// Returns the first parameter whose name, cut to 100 characters, matches exactly, or null when
// none does. The parameter stays the processor's, so the pointer is good only while the processor
// lives.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// The plug-in's own three, without the wrapper's bypass.
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameter*> result;

    // The order of this list is relied on: callers use index 0 for the switch, 1 for Level and 2
    // for Pitch. A name that is not found is left out, which would shift the ones after it, so
    // callers that index need the three to be there.
    for (const auto* name : { "Enable", "Level", "Pitch" })
        if (auto* parameter = findParameter (processor, name))
            result.push_back (parameter);

    return result;
}

// Asks for one input and one output bus of the same width, and returns false when the processor
// refuses. Callers release the processor first and prepare it afterwards, since a layout must not
// change while it is prepared.
bool setLayout (juce::AudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

// The one generator behind the random choices and the noise in the signals, seeded in main. It has
// no lock, so two threads must not draw from it at the same time.
std::mt19937 rng;

float uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (rng); }
// Both ends are included, unlike an index range: picking from a list of n entries needs n - 1 as
// the upper end.
int uniformInt (int low, int high) { return std::uniform_int_distribution<int> (low, high) (rng); }

// Extremes come up often: they are where filters misbehave.
float randomParameterValue()
{
    // Six equally likely draws: one gives exactly 0, one gives exactly 1, and the other four a
    // value in between. So about a third of the values sit on an end of the range, which a plain
    // uniform draw would hardly ever hit.
    switch (uniformInt (0, 5))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        default: return uniform (0.0f, 1.0f);
    }
}

//==============================================================================
// Signals and output checks.

enum class Signal { music, silence, square, dc, badNumbers };

const char* signalName (Signal s)
{
    switch (s)
    {
        case Signal::music: return "music";
        case Signal::silence: return "silence";
        case Signal::square: return "full-scale square";
        case Signal::dc: return "DC";
        case Signal::badNumbers: return "NaN/inf/subnormal bursts";
    }

    return "?";
}

// Two channels of one signal at the given rate; music is a few partials with a beat and noise.
template <typename Sample>
std::vector<std::vector<Sample>> makeSignal (Signal signal, double rate, int length)
{
    // There are two channels whatever the layout under test; mono cases simply read the first one.
    // The length must not be negative.
    std::vector<std::vector<Sample>> channels (2, std::vector<Sample> ((size_t) length));
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    std::uniform_real_distribution<double> noise (-0.05, 0.05);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto t = (double) i / rate;
            double v = 0.0;

            switch (signal)
            {
                case Signal::music:
                case Signal::badNumbers:
                {
                    // The beat restarts every quarter of a second at 1 and decays to exp(-7.5),
                    // about 0.0006, just before the next one. It gives the low partial sharp
                    // attacks.
                    const auto beat = std::exp (-30.0 * std::fmod (t, 0.25));
                    // The middle partial is 220 Hz on the left and 330 Hz on the right, so the
                    // channels differ. The amplitudes add up to at most 0.3 + 0.2 + 0.1 + 0.05 =
                    // 0.65. At a rate of 8000 Hz the 7000 Hz partial lies above half the rate and
                    // folds down to 1000 Hz, which is still a valid input.
                    v = 0.3 * std::sin (twoPi * 55.0 * t) * beat + 0.2 * std::sin (twoPi * (220.0 + 110.0 * c) * t)
                      + 0.1 * std::sin (twoPi * 7000.0 * t) + noise (rng);
                    break;
                }
                case Signal::silence: v = 0.0; break;
                // A 100 Hz square: at 48000 Hz a period is 480 samples, about 240 at 1 and 240 at
                // -1. The jumps of 2 at full scale are the hardest steps an in-range input can
                // make.
                case Signal::square: v = std::fmod (t * 100.0, 1.0) < 0.5 ? 1.0 : -1.0; break;
                // The channels get different levels and signs, so that they do not carry the same
                // input.
                case Signal::dc: v = c == 0 ? 1.0 : -0.5; break;
            }

            channels[(size_t) c][(size_t) i] = (Sample) v;
        }

        if (signal == Signal::badNumbers)
        {
            // The last two entries are subnormal in the Sample type itself: the smallest one there
            // is, and a third of the smallest normal number. They are built from Sample's own
            // limits because a float subnormal would be an ordinary number as a double.
            const Sample bad[] = { std::numeric_limits<Sample>::quiet_NaN(), std::numeric_limits<Sample>::infinity(),
                                   -std::numeric_limits<Sample>::infinity(), std::numeric_limits<Sample>::denorm_min(),
                                   (Sample) (std::numeric_limits<Sample>::min() / 3) };

            // Five bursts spread over the first half; the second half shows whether it recovers.
            for (int b = 0; b < 5; ++b)
            {
                // With a length of 2048 the bursts start at 0, 204, 409, 614 and 819 on the left
                // and one sample later on the right, so the channels do not go bad on the same
                // sample.
                const auto start = (b * length) / 10 + c;
                // A burst is at most 37 samples long and is clipped at the half-way point, so the
                // second half stays plain music. Every third sample is the burst's own kind and
                // the rest cycle through the five: the first burst begins NaN, infinity, minus
                // infinity, NaN.
                for (int i = start; i < juce::jmin (length / 2, start + 37); ++i)
                    channels[(size_t) c][(size_t) i] = (i % 3 == 0) ? bad[b] : bad[(b + i) % 5];
            }
        }
    }

    return channels;
}

// One scan can take many blocks in a row. After the first problem it ignores further samples, so
// the peak covers only what came before it. To go on with the same object, a caller has to clear
// the problem, and the peak too if the next stretch should have its own.
struct OutputScan
{
    // Well above what the equaliser's largest boost makes of a full-scale input.
    static constexpr double defaultBound = 16.0;
    // Can be raised for a single scan, as the out-of-range automation case does for its known
    // transient.
    double bound = defaultBound;

    double peak = 0.0;
    std::string problem;

    template <typename Sample>
    void scan (const juce::AudioBuffer<Sample>& buffer, int channels, int64_t position)
    {
        // The channels are scanned one after the other, so "first" means first in channel order
        // within a block: a problem late in channel 0 is reported before an early one in channel
        // 1.
        for (int c = 0; c < channels && problem.empty(); ++c)
        {
            const auto* data = buffer.getReadPointer (c);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto v = data[i];
                // Classified in the block's own type, before any conversion. A subnormal float
                // becomes a normal number when widened to double, so testing the converted value
                // would miss it.
                const auto kind = std::fpclassify (v);

                // The classes are needed besides the bound: a NaN compares false with everything
                // and a subnormal is tiny, so neither would ever exceed the limit.
                if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL || std::abs ((double) v) > bound)
                {
                    problem = describe (kind == FP_NAN ? "NaN" : kind == FP_INFINITE ? "infinity" : kind == FP_SUBNORMAL ? "subnormal" : "unbounded value",
                                        " (", (double) v, ") in the output at sample ", position + i, ", channel ", c);
                    return;
                }

                peak = std::max (peak, std::abs ((double) v));
            }
        }
    }
};

// The largest peak over the processing cases, printed beside the default bound at the end of that
// group to show how much room is left. Switched-off cases add nothing, as they are compared with
// the input instead of scanned.
double overallPeak = 0.0;

//==============================================================================
// processing: rates x block sizes x layouts x precisions, every signal through each.

constexpr int randomBlocks = -1;

// Takes the instance from released to prepared for one combination, plays the five signals through
// it and releases it again. The settings of the parameters are drawn once and hold for the whole
// case, and the failure message prints them so that a case can be understood without rerunning it.
template <typename Sample>
void runProcessingCase (juce::AudioPluginInstance& instance, double rate, int blockSize, int channels)
{
    const auto doublePrecision = std::is_same_v<Sample, double>;
    Case test (describe (rate, "Hz/", blockSize == randomBlocks ? std::string ("random-blocks") : describe ("block-", blockSize),
                         channels == 1 ? "/mono" : "/stereo", doublePrecision ? "/double" : "/single"));

    // Layout and precision may change only while the instance is not prepared, hence the order:
    // release, layout, precision, rate and size, prepare.
    instance.releaseResources();

    if (! test.check (setLayout (instance, channels), "the plug-in refused the layout"))
        return;

    instance.setProcessingPrecision (doublePrecision ? juce::AudioProcessor::doublePrecision : juce::AudioProcessor::singlePrecision);
    // Random block sizes are drawn from 1 to 2048, so the instance is prepared for the largest. A
    // block above the announced maximum would break the host's side of the contract.
    const auto maximum = blockSize == randomBlocks ? 2048 : blockSize;
    instance.setRateAndBufferSizeDetails (rate, maximum);
    instance.prepareToPlay (rate, maximum);

    const auto params = ownParameters (instance);
    // One case in eight runs switched off. These check that the input comes through unchanged; the
    // others check that the processed output stays in bounds.
    const auto enabled = uniformInt (0, 7) != 0;
    params[0]->setValueNotifyingHost (enabled ? 1.0f : 0.0f);
    params[1]->setValueNotifyingHost (randomParameterValue());
    params[2]->setValueNotifyingHost (randomParameterValue());

    juce::AudioBuffer<Sample> buffer (channels, maximum);
    juce::MidiBuffer midi;
    // At least 2048 samples and at least two full blocks: a block size of 4096 gives 8192 samples
    // in two calls, a block size of 1 gives 2048 calls.
    const auto length = juce::jmax (2048, 2 * maximum);

    for (auto signal : { Signal::music, Signal::silence, Signal::square, Signal::dc, Signal::badNumbers })
    {
        // The instance is not prepared again between signals, so the state left by one carries
        // over into the next, as in a host that keeps playing. The bad numbers come last in the
        // list, so what they leave behind cannot spoil another signal's result.
        const auto input = makeSignal<Sample> (signal, rate, length);
        OutputScan scan;
        double tailEnergy = 0.0;

        for (int position = 0; position < length && scan.problem.empty();)
        {
            // The last block is cut to what remains: 2048 samples in blocks of 15 end with a block
            // of 8. So fixed-size cases also meet a short block whenever the size does not divide
            // the length.
            const auto n = juce::jmin (length - position,
                                       blockSize == randomBlocks ? uniformInt (1, maximum) : blockSize);
            // The final argument avoids a reallocation: the buffer was created at the maximum
            // size, so each smaller block reuses that memory. Old contents are not kept, since the
            // copy below fills every sample.
            buffer.setSize (channels, n, false, false, true);

            for (int c = 0; c < channels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + position, n);

            // Processing is in place, so the buffer holds the output from here on and the original
            // has to be read from input again. When switched off the two are compared as bytes,
            // because a NaN is not equal to itself and a passed-through burst would look like a
            // change.
            instance.processBlock (buffer, midi);

            // Switched off, the audio passes untouched, bad numbers and all.
            if (enabled)
                scan.scan (buffer, channels, position);
            else
                for (int c = 0; c < channels && scan.problem.empty(); ++c)
                    if (std::memcmp (buffer.getReadPointer (c), input[(size_t) c].data() + position, sizeof (Sample) * (size_t) n) != 0)
                        scan.problem = describe ("switched off, the output differs from the input in the block at sample ", position);

            // Sums the energy of the last quarter of the signal. With 2048 samples it starts at
            // 1536, so a block at position 1500 counts from its index 36 and earlier blocks add
            // nothing. That is well past the last burst, which ends before the half-way point,
            // leaving time to recover.
            for (int c = 0; c < channels; ++c)
                for (int i = juce::jmax (0, length * 3 / 4 - position); i < n; ++i)
                    tailEnergy += (double) buffer.getSample (c, i) * (double) buffer.getSample (c, i);

            position += n;
        }

        test.check (scan.problem.empty(), describe (signalName (signal), " (Enable ", params[0]->getValue(), ", Level ",
                                                    params[1]->getValue(), ", Pitch ", params[2]->getValue(), "): ", scan.problem));
        overallPeak = std::max (overallPeak, scan.peak);

        // After the bursts the music must come back rather than stay muted.
        if (signal == Signal::badNumbers && scan.problem.empty())
            test.check (tailEnergy > 0.0, "the output stayed silent after the NaN/inf/subnormal bursts");
    }

    instance.releaseResources();
}

// One instance goes through every combination, so each case also checks that it can be prepared
// again after another rate, size, layout and precision. A full run makes 10 x 10 x 2 x 2 = 400
// cases besides the load case, a quick one 64.
void groupProcessing()
{
    auto instance = loadPlugin();

    // The case is declared inside the if, so it is reported as soon as the if is over and is not
    // open while the other cases run.
    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load " + options.plugin.getFullPathName().toStdString()))
        return;

    const std::vector<double> allRates { 8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000 };
    const std::vector<int> allBlocks { 1, 2, 15, 32, 64, 441, 512, 1024, 4096, randomBlocks };
    const auto rates = options.quick ? std::vector<double> { 8000, 44100, 96000, 384000 } : allRates;
    const auto blocks = options.quick ? std::vector<int> { 1, 15, 512, randomBlocks } : allBlocks;

    for (auto rate : rates)
        for (auto block : blocks)
            for (int channels : { 1, 2 })
            {
                runProcessingCase<float> (*instance, rate, block, channels);
                runProcessingCase<double> (*instance, rate, block, channels);
            }

    std::cout << "  largest output peak seen: " << overallPeak << " (bound " << OutputScan::defaultBound << ")\n";
}

void checkOutOfRangeAutomation (juce::AudioPluginInstance& instance);

//==============================================================================
// automation: a new value every 32 samples inside random gestures, while processing.

void groupAutomation()
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    for (auto rate : { 44100.0, 96000.0 })
        for (int channels : { 1, 2 })
        {
            Case test (describe ("gestures-every-32-samples/", rate, "Hz/", channels == 1 ? "mono" : "stereo"));
            instance->releaseResources();
            setLayout (*instance, channels);
            instance->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
            instance->prepareToPlay (rate, 32);

            const auto params = ownParameters (*instance);
            // Exactly 2000 blocks of 32 samples, so the copy inside the loop never reads past the
            // end.
            const auto input = makeSignal<float> (Signal::music, rate, 32 * 2000);
            juce::AudioBuffer<float> buffer (channels, 32);
            juce::MidiBuffer midi;
            OutputScan scan;
            int gestureLeft = 0;
            juce::AudioProcessorParameter* moving = nullptr;

            for (int block = 0; block < 2000 && scan.problem.empty(); ++block)
            {
                // A gesture lasts 1 to 64 blocks. The old one is ended before the next parameter
                // is picked, so every begin has its end and two gestures never overlap, even when
                // the same parameter comes up twice.
                if (gestureLeft == 0)
                {
                    if (moving != nullptr)
                        moving->endChangeGesture();

                    moving = params[(size_t) uniformInt (0, 2)];
                    moving->beginChangeGesture();
                    gestureLeft = uniformInt (1, 64);
                }

                --gestureLeft;
                const auto value = randomParameterValue();
                moving->setValueNotifyingHost (value);
                // The switch may snap to the nearer end, so a set value of 0.3 can read back as 0
                // and half the range is allowed. The other two must return what they were given,
                // up to float rounding.
                test.check (std::abs (moving->getValue() - value) <= (moving == params[0] ? 0.5f : 1.0e-6f),
                            describe (moving->getName (20), " reads ", moving->getValue(), " after being set to ", value));

                for (int c = 0; c < channels; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + block * 32, 32);

                instance->processBlock (buffer, midi);
                scan.scan (buffer, channels, block * 32);

                if (block % 64 == 0)
                    pumpMessages (0); // the host passes changes on to the controller on its message thread
            }

            // The loop can stop in the middle of a gesture, at its last block or at a problem, and
            // the host must not be left with an open one.
            if (moving != nullptr)
                moving->endChangeGesture();

            test.check (scan.problem.empty(), scan.problem);

            for (auto* p : params)
                test.check (p->getValue() >= 0.0f && p->getValue() <= 1.0f,
                            describe (p->getName (20), " left out of range: ", p->getValue()));
        }

    checkOutOfRangeAutomation (*instance);
}

// Values a broken host might send (NaN from parsing "nan", infinities, outside 0..1): the audio
// must stay clean.
void checkOutOfRangeAutomation (juce::AudioPluginInstance& instance)
{
    Case test ("host-sends-nan-inf-and-out-of-range-values");
    instance.releaseResources();
    setLayout (instance, 2);
    instance.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    instance.prepareToPlay (48000.0, 64);

    const auto params = ownParameters (instance);
    const auto input = makeSignal<float> (Signal::music, 48000.0, 64 * 400);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    OutputScan scan;
    // Coming back from a NaN Level (muted meanwhile) gives a transient peaking near 17 for
    // music that peaks at 0.65: finite and short, but above the normal bound.
    scan.bound = 64.0;
    // The list ends with an ordinary value, so each parameter is back in range before the next one
    // gets its turn and no failure is blamed on the wrong parameter.
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), -1.0f, 2.0f, 0.75f };
    // Counts on across values, so the music continues instead of restarting. Three parameters, six
    // values and 20 blocks make 360, which stays within the 400 blocks of input.
    int block = 0;

    for (auto* p : params)
        for (auto value : values)
        {
            // Turned on before each value, because an earlier value for the switch may have turned
            // it off and the output would then show nothing about the filters. When the switch
            // itself is under test, the next line overrides this.
            params[0]->setValueNotifyingHost (1.0f);
            p->setValueNotifyingHost (value);

            for (int i = 0; i < 20 && scan.problem.empty(); ++i, ++block)
            {
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + (block % 400) * 64, 64);

                instance.processBlock (buffer, midi);
                scan.scan (buffer, 2, block * 64);
            }

            test.check (scan.problem.empty(), describe (p->getName (20), " set to ", value, ": ", scan.problem));
            if (options.verbose)
                std::cout << "       " << p->getName (20) << " set to " << value << ": output peak " << scan.peak << "\n";

            // The same scan is used for the next value. Without clearing the problem, that value's
            // blocks would be skipped and it would fail with the old message.
            scan.peak = 0.0;
            scan.problem.clear();
            pumpMessages (0);
        }

    for (auto* p : params)
        p->setValueNotifyingHost (p->getDefaultValue());
}

//==============================================================================
// text: fuzzed parameter text both ways, through the host and in process.

juce::String randomText()
{
    static const char* const pieces[] = { "0", "1", "0.5", "-", "+", ".", "e", "E", "308", "-1e308", "1e-320", "nan", "NaN",
                                          "inf", "-inf", "Infinity", "on", "Off", "ON", "true", "%", " ", "\t", "dB", "0x1p3",
                                          "99999999999999999999", "1,5", "\xc3\xa9", "\xe2\x88\x9e", "\xf0\x9f\x8e\xb5", "" };
    juce::String text;
    const auto count = uniformInt (0, 6);

    for (int i = 0; i < count; ++i)
    {
        // One piece in five is a random character instead of a listed text. The range starts at 1
        // because a zero would end the string.
        if (uniformInt (0, 4) == 0)
            text += juce::String::charToString ((juce::juce_wchar) uniformInt (1, 0x10FFFF) & 0x1FFFFF);
        else
            text += juce::String::fromUTF8 (pieces[uniformInt (0, (int) std::size (pieces) - 1)]);
    }

    return text;
}

// Counted over the hosted and in-process checks together and printed at the end of the text group.
int nanTexts = 0;

// Runs 400 rounds in both directions on one parameter: value to text and back, then random text to
// a value. It only converts and never sets the parameter, so the order of the parameters does not
// matter.
void checkParameterText (juce::AudioProcessorParameter& parameter, const std::string& where)
{
    Case test (where + "/" + parameter.getName (20).toStdString());
    const auto isSwitch = parameter.getNumSteps() == 2;

    for (int i = 0; i < 400; ++i)
    {
        // The first three rounds are fixed at 0, 0.5 and 1, so that both ends and the middle are
        // covered whatever the seed.
        const auto value = i < 3 ? (float) i * 0.5f : randomParameterValue();
        // One round in four asks for a very short text of 0 to 4 characters. Only the rounds with
        // 1024 are read back, since a shortened text may have lost digits.
        const auto maxLength = uniformInt (0, 3) == 0 ? uniformInt (0, 4) : 1024;
        const auto text = parameter.getText (value, maxLength);

        test.check (maxLength == 0 || text.length() <= juce::jmax (maxLength, 128),
                    describe ("getText(", value, ", ", maxLength, ") gave ", text.length(), " characters"));

        if (maxLength == 1024)
        {
            // The full text reads back as (nearly) the same value: the float texts show the value
            // snapped to its 0.001 step with two decimals.
            const auto back = parameter.getValueForText (text);
            // Snapping to the step can move a value by 0.0005 and rounding to two decimals by
            // another 0.005, together 0.0055; the limit leaves a little for float rounding. A
            // switch only has to land on the same side of one half.
            test.check (isSwitch ? (back >= 0.5f) == (value >= 0.5f) : std::abs (back - value) <= 0.0056f,
                        describe ("\"", text, "\" for ", value, " reads back as ", back));
        }

        const auto fuzzed = randomText();
        const auto read = parameter.getValueForText (fuzzed);

        // JUCE's default parsing (which the plug-in keeps) turns text reading "nan" into NaN; the
        // automation group checks that such a value from the host does no harm.
        if (std::isnan (read) && std::isnan (fuzzed.getFloatValue()))
            ++nanTexts;
        else
            test.check (std::isfinite (read) && read >= 0.0f && read <= 1.0f,
                        describe ("getValueForText(\"", fuzzed, "\") gave ", read));
    }
}

void groupText()
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    for (auto* parameter : ownParameters (*instance))
        checkParameterText (*parameter, "hosted");

    // Built directly, without host or wrapper, so a failure here but not above, or the other way
    // round, tells which side it comes from.
    OlvarAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
        checkParameterText (*parameter, "in-process");

    std::cout << "  " << nanTexts << " fuzzed texts read as NaN (JUCE's default parsing of \"nan...\")\n";
}

//==============================================================================
// state: round trips, random and truncated blocks through the processor and through the host.

juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

// The component's own bytes inside the host's saved state (JUCE's host stores them in XML).
juce::MemoryBlock componentState (const juce::MemoryBlock& host)
{
    // Stays empty when the host's bytes are not JUCE's binary XML or have no such element.
    // Comparing two empty blocks would succeed, so a comparison of component states means
    // something only for states that hold one.
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

// The host's state with the component's bytes replaced: what a host hands back from its project file.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& host, const juce::MemoryBlock& component)
{
    // Works on a parsed copy, so the given state is unchanged. The result is empty if the state
    // cannot be parsed, and keeps its old component if the element is missing.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize());
    juce::MemoryBlock result;

    if (xml == nullptr)
        return result;

    if (auto* element = xml->getChildByName ("IComponent"))
    {
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());
    }

    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::MemoryBlock randomBytes (int size)
{
    juce::MemoryBlock block ((size_t) size);

    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) uniformInt (0, 255);

    return block;
}

// A random block, a truncated copy of a valid one, or (when flips are allowed) a copy with
// some bytes changed.
juce::MemoryBlock mangled (const juce::MemoryBlock& valid, bool allowFlips = true)
{
    juce::MemoryBlock block (valid);

    // With flips allowed the draw is 0 to 3 and both 2 and 3 fall into the default, so half of the
    // blocks are flipped copies, a quarter random and a quarter truncated. Without flips it is
    // half and half.
    switch (uniformInt (0, allowFlips ? 3 : 1))
    {
        case 0: return randomBytes (uniformInt (0, 300));
        case 1: block.setSize ((size_t) uniformInt (0, (int) block.getSize())); return block;
        default:
            // Changes one to six bytes. The same place can be drawn twice and the new byte can
            // equal the old, so a block may come back unchanged. The size test keeps an empty
            // block from giving an upper end of -1.
            for (int i = uniformInt (1, 6); i > 0 && block.getSize() > 0; --i)
                block[(size_t) uniformInt (0, (int) block.getSize() - 1)] = (char) uniformInt (0, 255);
            return block;
    }
}

std::string parametersOutOfRange (juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        const auto v = p->getValue();

        // Written as a negated range test so that NaN is caught: both comparisons are false for
        // it, while v < 0 || v > 1 would let it through.
        if (! (v >= 0.0f && v <= 1.0f))
            return describe (p->getName (20), " = ", v);
    }

    return {};
}

void groupState()
{
    auto instance = loadPlugin();
    auto other = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr && other != nullptr, "cannot load the plug-in"))
        return;

    {
        Case test ("host-round-trip-identical-bytes");

        for (int round = 0; round < 100; ++round)
        {
            for (auto* p : ownParameters (*instance))
                p->setValueNotifyingHost (randomParameterValue());

            // Changes made through the host reach the plug-in's two halves with the help of the
            // message loop, so it gets a turn before the state is read and after it is set.
            pumpMessages (0);
            const auto first = hostState (*instance);
            other->setStateInformation (first.getData(), (int) first.getSize());
            pumpMessages (0);
            const auto second = hostState (*other);
            instance->setStateInformation (first.getData(), (int) first.getSize());
            const auto third = hostState (*instance);

            // Between two instances only the component's bytes are compared. The whole host state
            // has to match only when it goes back into the instance it came from, which is the
            // check after this one.
            test.check (componentState (first) == componentState (second),
                        describe ("round ", round, ": the component state differs after set/get in another instance"));
            test.check (first == third, describe ("round ", round, ": get, set, get gave different host bytes"));

            // The switch travels as on or off, whatever value the host set it to.
            for (auto* p : ownParameters (*instance))
            {
                const auto there = findParameter (*other, p->getName (20))->getValue();
                const auto travelled = p->getNumSteps() == 2 ? (there >= 0.5f) == (p->getValue() >= 0.5f)
                                                             : std::abs (there - p->getValue()) <= 1.0e-6f;
                test.check (travelled, describe ("round ", round, ": ", p->getName (20), " is ", there, " after set state, not ", p->getValue()));
            }
        }
    }

    {
        Case test ("in-process-round-trip-identical-bytes");
        // Without the host there are no messages to wait for, so the whole state is compared
        // directly, both across two processors and back into the first.
        OlvarAudioProcessor a, b;

        for (int round = 0; round < 200; ++round)
        {
            for (auto* p : a.getParameters())
                p->setValueNotifyingHost (randomParameterValue());

            juce::MemoryBlock first, second, third;
            a.getStateInformation (first);
            b.setStateInformation (first.getData(), (int) first.getSize());
            b.getStateInformation (second);
            a.setStateInformation (first.getData(), (int) first.getSize());
            a.getStateInformation (third);
            test.check (first == second && first == third, describe ("round ", round, ": state bytes changed through set/get"));
        }
    }

    {
        Case test ("in-process-random-and-truncated-blocks");
        OlvarAudioProcessor processor;
        juce::MemoryBlock valid;
        processor.getStateInformation (valid);

        for (int round = 0; round < 5000; ++round)
        {
            // The same processor takes all 5000 blocks, so each one lands on whatever the blocks
            // before it left. Whether a block is accepted or refused does not matter here; the
            // parameters must stay within 0 to 1 and a state must still be written.
            const auto block = mangled (valid);
            processor.setStateInformation (block.getData(), (int) block.getSize());
            const auto problem = parametersOutOfRange (processor);
            test.check (problem.empty(), describe ("round ", round, ": ", problem));

            juce::MemoryBlock after;
            processor.getStateInformation (after);
            test.check (after.getSize() > 9, describe ("round ", round, ": no state written after a bad block"));
        }
    }

    {
        // Whole host blobs cut or replaced, and the component's bytes mangled inside a well-formed host
        // blob. JUCE's wrapper trusts the sizes written in the VST2 bank header and in its own trailer
        // (see fuzz/README.md), so an envelope keeps its header and sizes consistent with its bytes:
        // only what the wrapper hands on is mangled, which is what a damaged project file gives.
        Case test ("host-random-and-truncated-blocks");
        const auto valid = hostState (*instance);
        const auto component = componentState (valid);
        constexpr size_t bankHeader = 16 + 160;
        constexpr size_t trailer = 64;

        // Even rounds damage the host's whole blob by cutting or replacing it. Odd rounds damage
        // the component's bytes and wrap them in sound XML again, which gets them past the host
        // and into the plug-in's own wrapper.
        for (int round = 0; round < (options.quick ? 300 : 2000); ++round)
        {
            juce::MemoryBlock block;

            if (round % 2 == 0)
            {
                block = mangled (valid, false);
            }
            else
            {
                auto bytes = mangled (component);

                // A same-sized block keeps JUCE's trailer (magic and size) intact.
                if (bytes.getSize() == component.getSize())
                    bytes.copyFrom (static_cast<const char*> (component.getData()) + component.getSize() - trailer,
                                    (int) (component.getSize() - trailer), trailer);

                // The sizes are repaired only when the block still begins with the component's
                // first four bytes. Other blocks, such as random ones or copies with a flip in
                // that place, are passed on as they are.
                if (bytes.getSize() >= 4 && std::memcmp (bytes.getData(), component.getData(), 4) == 0)
                {
                    // A block that begins like the component but is shorter than the 176-byte
                    // header has no room for consistent sizes, so it becomes an empty state.
                    if (bytes.getSize() < bankHeader)
                    {
                        bytes.setSize (0);
                    }
                    else
                    {
                        bytes.copyFrom (component.getData(), 0, bankHeader);
                        // Both sizes are stored big-endian and follow the real length: a block cut
                        // to 1000 bytes gets 976 here and 824 for the chunk. They are written
                        // after the header is copied back, which would otherwise restore the old
                        // sizes.
                        const auto bankSize = juce::ByteOrder::swapIfLittleEndian ((uint32_t) (bytes.getSize() - 24));
                        const auto chunkSize = juce::ByteOrder::swapIfLittleEndian ((uint32_t) (bytes.getSize() - bankHeader));
                        bytes.copyFrom (&bankSize, 16 + 4, 4);
                        bytes.copyFrom (&chunkSize, 16 + 156, 4);

                        // A cut block loses JUCE's trailer.
                        if (bytes.getSize() != component.getSize() && std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - 15, "JUCEPrivateData", 15) == 0)
                            bytes.setSize (bytes.getSize() - 1);
                    }
                }

                block = withComponentState (valid, bytes);
            }

            instance->setStateInformation (block.getData(), (int) block.getSize());
            pumpMessages (0);
            const auto problem = parametersOutOfRange (*instance);
            test.check (problem.empty(), describe ("round ", round, ": ", problem));
        }

        // Still works afterwards.
        instance->setStateInformation (valid.getData(), (int) valid.getSize());
        // The last check of the case: the bytes read back must equal the component saved before
        // the first round, so no bad block may leave anything behind that changes later states.
        test.check (componentState (hostState (*instance)) == component, "the valid state did not restore after the bad ones");
    }
}

//==============================================================================
// An audio thread and an automation thread working one instance while the message thread
// does something else.

class AudioAndAutomation
{
public:
    // Prepares the instance first and starts the threads last, when the layout and precision are
    // settled and the members declared below are constructed. From then on the instance belongs to
    // the threads as well, so it must outlive this object.
    AudioAndAutomation (juce::AudioPluginInstance& instanceIn, bool automate)
        : instance (instanceIn)
    {
        instance.releaseResources();
        setLayout (instance, 2);
        instance.setProcessingPrecision (juce::AudioProcessor::singlePrecision);
        instance.prepareToPlay (48000.0, 256);

        audio = std::thread ([this]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            const auto input = makeSignal<float> (Signal::music, 48000.0, 48000);
            int64_t position = 0;

            while (! stop)
            {
                // The one second of input is looped. The offset stays below 47744, so offset + 256
                // never passes the end: position 47872 wraps to 128. The position itself keeps
                // growing, so a reported problem gives the total number of samples played.
                const auto offset = (int) (position % (48000 - 256));
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom (c, 0, input[(size_t) c].data() + offset, 256);

                instance.processBlock (buffer, midi);
                scan.scan (buffer, 2, position);
                position += 256;
                ++blocks;
                // A block of 256 samples lasts about 5.3 ms at 48000 Hz, so with a pause of half a
                // millisecond the thread can run faster than real time, yet leaves the processor
                // to the others now and then.
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });

        if (automate)
            automation = std::thread ([this]
            {
                const auto params = ownParameters (instance);
                // A generator of its own, because the audio thread draws its noise from the shared
                // one when it starts. The fixed seed gives the same series of values each run,
                // though not the same timing.
                std::minstd_rand local (7);

                while (! stop)
                {
                    auto* p = params[local() % 3];
                    p->beginChangeGesture();

                    // Sixteen values about 0.7 ms apart make a gesture of some 11 ms. A stop
                    // request ends the loop early but still reaches the end of the gesture below,
                    // so no gesture stays open.
                    for (int i = 0; i < 16 && ! stop; ++i)
                    {
                        // The remainder runs from 0 to 1000, so both ends of the range can occur,
                        // in steps of 0.001.
                        p->setValueNotifyingHost ((float) (local() % 1001) / 1000.0f);
                        std::this_thread::sleep_for (std::chrono::microseconds (700));
                    }

                    p->endChangeGesture();
                }
            });
    }

    ~AudioAndAutomation() { finish(); }

    // Raises the flag before joining, as the threads end only when they see it. A second call
    // finds nothing to join, so the destructor can follow an explicit call.
    void finish()
    {
        stop = true;

        if (audio.joinable())
            audio.join();

        if (automation.joinable())
            automation.join();
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    // Atomic because the message thread reads it during the run, to see that audio still moves.
    std::atomic<int64_t> blocks { 0 };
    // Written by the audio thread without a lock, so it may be read only after finish has joined
    // that thread.
    OutputScan scan;
    std::thread audio, automation;
};

//==============================================================================
// editor: opened and closed while audio and automation run.

void groupEditor()
{
    // The instance's update check waits on this server until the second round, so the update
    // thread finishes (with "newer version") while the editor, audio and automation all run.
    LoopbackHttpServer server ([] (const std::string&)
    {
        LoopbackHttpServer::Response response;
        response.status = 202;
        response.holdUntilReleased = true;
        return response;
    });

    auto instance = [&]
    {
        // Set only while the instance is created, which is when its update check picks up the
        // address. The server is declared before the instance and so outlives it.
        const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));
        return loadPlugin();
    }();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    {
        Case test ("open-close-while-processing-and-automating");
        AudioAndAutomation work (*instance, true);

        for (int round = 0; round < (options.quick ? 4 : 10); ++round)
        {
            // The first round runs with the check still waiting and the second lets the answer
            // through, so an editor opens in both situations.
            if (round == 1)
                server.release (true);

            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());

            // Leaves the loop but not the case: the threads are still stopped and the checks on
            // the audio still run.
            if (! test.check (editor != nullptr, describe ("round ", round, ": no editor")))
                break;

            editor->setVisible (true);
            editor->addToDesktop (0);
            // The pause varies between 150, 200 and 250 ms, so closing does not always hit the
            // same point of the editor's timer or of a gesture.
            pumpMessages (150 + 50 * (round % 3)); // the editor's timer runs meanwhile

            test.check (editor->getWidth() > 0 && editor->getHeight() > 0,
                        describe ("round ", round, ": the editor has no size (", editor->getWidth(), "x", editor->getHeight(), ")"));
            editor.reset();
            test.check (instance->getActiveEditor() == nullptr, describe ("round ", round, ": the host still has an active editor"));
            pumpMessages (20);
        }

        // Read before and after another 50 ms without an editor: a higher count shows that the
        // audio thread is still running and is not stuck in a lock the editor left behind.
        const auto blocksBefore = work.blocks.load();
        pumpMessages (50);
        test.check (work.blocks.load() > blocksBefore, "audio stopped while the editor came and went");
        work.finish();
        test.check (work.scan.problem.empty(), work.scan.problem);
        // Exactly one is expected, since the scan that makes an extra instance was already done
        // from main, before this server existed.
        test.check (server.getNumRequests() == 1, describe (server.getNumRequests(), " update requests instead of one"));
    }
}

//==============================================================================
// bypass: the host's switch flipped while processing; bypassed blocks pass the input untouched.

void groupBypass()
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    auto* bypass = instance->getBypassParameter();

    if (Case test ("has-bypass"); ! test.check (bypass != nullptr, "the host found no bypass parameter"))
        return;

    for (int precision = 0; precision < 2; ++precision)
    {
        Case test (precision == 0 ? "switched-while-processing/single" : "switched-while-processing/double");
        instance->releaseResources();
        setLayout (*instance, 2);
        instance->setProcessingPrecision (precision == 0 ? juce::AudioProcessor::singlePrecision : juce::AudioProcessor::doublePrecision);
        instance->prepareToPlay (48000.0, 128);

        findParameter (*instance, "Level")->setValueNotifyingHost (1.0f); // a clearly audible effect
        const auto input = makeSignal<double> (Signal::music, 48000.0, 128 * 600);
        juce::AudioBuffer<float> single (2, 128);
        juce::AudioBuffer<double> dual (2, 128);
        juce::MidiBuffer midi;
        OutputScan scan;
        bool bypassed = false;
        int changedBlocks = 0, bypassedBlocks = 0, differingBypassed = 0;

        for (int block = 0; block < 600; ++block)
        {
            // Block 0 is divisible by anything, so the run starts bypassed. After that the divisor
            // is drawn afresh for each block, which gives irregular switching; blocks 1 and 2 can
            // never switch, as the smallest divisor is 3.
            if (block % uniformInt (3, 11) == 0)
            {
                bypassed = ! bypassed;
                bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            }

            double difference = 0.0;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                {
                    // Both buffers are filled in each block, whichever precision is being tested;
                    // only one of them is processed.
                    const auto x = input[(size_t) c][(size_t) (block * 128 + i)];
                    single.setSample (c, i, (float) x);
                    dual.setSample (c, i, x);
                }

            if (precision == 0)
            {
                instance->processBlock (single, midi);
                scan.scan (single, 2, block * 128);
            }
            else
            {
                instance->processBlock (dual, midi);
                scan.scan (dual, 2, block * 128);
            }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 128; ++i)
                {
                    const auto x = input[(size_t) c][(size_t) (block * 128 + i)];
                    const auto y = precision == 0 ? (double) single.getSample (c, i) : dual.getSample (c, i);
                    // In single precision the reference is the input rounded to float, which is
                    // what the buffer was given. Against the double value, a perfect bypass would
                    // show rounding differences and fail.
                    difference = std::max (difference, std::abs (y - (precision == 0 ? (double) (float) x : x)));
                }

            if (bypassed)
            {
                ++bypassedBlocks;
                differingBypassed += difference > 0.0 ? 1 : 0;
            }
            else if (difference > 0.0)
            {
                ++changedBlocks;
            }
        }

        test.check (scan.problem.empty(), scan.problem);
        test.check (differingBypassed == 0, describe (differingBypassed, " of ", bypassedBlocks, " bypassed blocks were not the input"));
        // Guards the check above: a plug-in that never changed anything would pass every bypassed
        // block, so at least one active block has to differ.
        test.check (changedBlocks > 0, "no processed block differed from its input: the effect never ran");
        test.check (bypass->getValue() == (bypassed ? 1.0f : 0.0f), "the bypass parameter does not read back as set");

        // The second precision uses the same instance, so it starts with the switch off, matching
        // its own fresh flag.
        bypass->setValueNotifyingHost (0.0f);
    }
}

//==============================================================================
// instances: 50 created and destroyed quickly while their update checks wait on a slow server.

int countThreads() { return (int) processThreads().size(); }

void groupInstances()
{
    constexpr int count = 50;
    constexpr double timeoutSeconds = 3.0;
    // Generous, so a loaded machine running other tests beside this one cannot fail it: what it
    // must catch is a request that is never given up (the server never answers).
    constexpr double slack = 12.0;

    // A first instance brings up JUCE's own long-lived threads and caches.
    loadPlugin().reset();
    // Counted after the first instance has come and gone. Names are kept as well as the number, so
    // that a failure can show which threads are new.
    const auto namesBefore = processThreads();
    const auto threadsBefore = (int) namesBefore.size();
    size_t heapAfterFirstRound = 0;

    for (int round = 0; round < 2; ++round)
    {
        Case test (describe ("create-destroy-50-with-slow-update-server/round-", round + 1));

        {
            // The server keeps every request waiting without a byte of answer; the check's own
            // time-out (3 s without data) is what ends each request.
            LoopbackHttpServer server ([] (const std::string&)
            {
                LoopbackHttpServer::Response response;
                response.holdUntilReleased = true;
                return response;
            });

            const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));
            std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
            const auto start = std::chrono::steady_clock::now();

            for (int i = 0; i < count; ++i)
            {
                instances.push_back (loadPlugin());

                if (! test.check (instances.back() != nullptr, describe ("instance ", i, " did not load")))
                    break;
            }

            const auto created = std::chrono::steady_clock::now();
            // Waits until the requests are pending before anything is destroyed. Otherwise some
            // instances could go before their check began, and the case would not test what it is
            // for.
            const auto requestsArrived = server.waitForRequests ((size_t) count, 5000);
            const auto destroyStart = std::chrono::steady_clock::now();
            instances.clear();
            const auto destroyed = std::chrono::steady_clock::now();

            const auto destroySeconds = std::chrono::duration<double> (destroyed - destroyStart).count();
            const auto createSeconds = std::chrono::duration<double> (created - start).count();
            std::cout << "  round " << round + 1 << ": 50 created in " << createSeconds << " s, destroyed in "
                      << destroySeconds << " s\n";

            test.check (requestsArrived, describe ("only ", server.getNumRequests(), " of ", count, " update requests reached the server"));
            // The limit is 3 + 12 = 15 seconds for the lot. If the instances waited out their
            // time-outs one after another, 50 of them could take 150 seconds, so this also catches
            // that.
            test.check (destroySeconds <= timeoutSeconds + slack,
                        describe ("destroying the instances took ", destroySeconds, " s: longer than the ", timeoutSeconds, " s time-out"));

            // Every client has hung up by now, so dropping the held connections finds them closed.
            server.release (false);
            test.check (server.waitUntilClientsClosed (5000), "update requests were left open after their instances went");
        }

        // Threads take a moment to be reaped after join.
        auto threadsAfter = countThreads();
        // Polls up to 150 times for 20 ms, about 3 seconds at worst, and stops as soon as the
        // count is back. Fewer threads than before also pass.
        for (int wait = 0; wait < 150 && threadsAfter > threadsBefore; ++wait)
        {
            pumpMessages (20);
            threadsAfter = countThreads();
        }

        if (! test.check (threadsAfter <= threadsBefore, describe (threadsAfter - threadsBefore, " threads were left behind")))
        {
            std::string before, after;
            for (const auto& n : namesBefore) before += " " + n;
            for (const auto& n : processThreads()) after += " " + n;
            // Adds a second message to a case that has already failed, so the two lists of names
            // are printed under it.
            test.check (false, "threads before:" + before + "; after:" + after);
        }

        // The first round fills caches; the second must give back all it takes.
        pumpMessages (50);
        // Measured when the instances and the server of this round are gone. The second round may
        // end 256 KiB above the first, about 5 KiB for each instance, which allows for
        // fragmentation but not for an instance that leaks its buffers.
        const auto heap = currentHeapBytes();

        if (round == 0)
            heapAfterFirstRound = heap;
        else
            test.check (heap <= heapAfterFirstRound + 256 * 1024,
                        describe ("the heap grew by ", (double) (heap - heapAfterFirstRound) / 1024.0, " KiB over 50 instances"));
    }
}

//==============================================================================
// realtime: no heap allocation and no lock inside processBlock.

template <typename Sample>
std::pair<size_t, size_t> probeProcessBlock (juce::AudioProcessor& processor, int channels, int blockSize)
{
    // The buffers, the input and the list of parameters are made before the loop, outside the
    // probe, so their allocations are not counted against the plug-in.
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    // In 40 blocks of 256 samples the bursts start in blocks 0, 4, 8, 12 and 16, so the handling
    // of bad numbers is measured too and not just the ordinary path.
    const auto input = makeSignal<Sample> (Signal::badNumbers, 48000.0, blockSize * 40);
    size_t allocations = 0, locks = 0;
    const auto params = ownParameters (processor);

    // The parameters take turns, one a block. The switch is set every third block and alternates:
    // on for blocks 0 to 2, off for 3 to 5, then on again, so both paths are measured and so are
    // the changes between them.
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * blockSize, blockSize);

        // Parameter changes between blocks, as the host's automation makes them.
        params[(size_t) (block % 3)]->setValueNotifyingHost (block % 3 == 0 ? (block % 6 == 0 ? 1.0f : 0.0f) : randomParameterValue());

        {
            // Covers processBlock and the reading of its own counters, nothing else. The copying
            // and the parameter changes stay outside it, since those are the host's work.
            const ScopedRealtimeProbe probe;
            processor.processBlock (buffer, midi);

            if (block > 0) // the host's first call may set itself up
            {
                allocations += probe.getAllocations();
                locks += probe.getLocks();
            }
        }
    }

    return { allocations, locks };
}

void groupRealtime()
{
    // Without working hooks the count would stay at zero and every case below would pass for
    // nothing, so the group stops with a failure.
    if (Case test ("allocation-hooks"); ! test.check (allocationHooksInstalled(), "allocations cannot be counted here"))
        return;

    if (! ScopedRealtimeProbe::canCountLocks())
        std::cout << "  (locks are not counted in a sanitizer build)\n";

    for (int channels : { 1, 2 })
        for (int precision = 0; precision < 2; ++precision)
        {
            const auto suffix = describe (channels == 1 ? "mono" : "stereo", precision == 0 ? "/single" : "/double");

            {
                Case test ("in-process-processBlock/" + suffix);
                // A new processor for each combination, so no memory grown by an earlier layout or
                // precision can hide an allocation.
                OlvarAudioProcessor processor;
                setLayout (processor, channels);
                processor.setRateAndBufferSizeDetails (48000.0, 256);
                processor.prepareToPlay (48000.0, 256);
                const auto [allocations, locks] = precision == 0 ? probeProcessBlock<float> (processor, channels, 256)
                                                                 : probeProcessBlock<double> (processor, channels, 256);
                test.check (allocations == 0, describe (allocations, " heap allocations inside processBlock"));
                test.check (locks == 0, describe (locks, " locks taken inside processBlock"));
            }

            {
                // Through the host and the wrapper, for the record: JUCE 7.0.5's VST3 wrapper
                // (JuceVST3Component::processAudio, before it calls processBlock) allocates on
                // every call, and JUCE's host on its first calls; neither is the plug-in's code.
                auto instance = loadPlugin();

                // Only the printed hosted figures are lost; the in-process case of this
                // combination has already been decided.
                if (instance == nullptr)
                    continue;

                instance->releaseResources();
                setLayout (*instance, channels);
                instance->setProcessingPrecision (precision == 0 ? juce::AudioProcessor::singlePrecision : juce::AudioProcessor::doublePrecision);
                instance->prepareToPlay (48000.0, 256);
                const auto [allocations, locks] = precision == 0 ? probeProcessBlock<float> (*instance, channels, 256)
                                                                 : probeProcessBlock<double> (*instance, channels, 256);
                // Printed without a check, so these numbers cannot fail the run. The 39 is the 40
                // blocks less the first, which is not counted.
                std::cout << "  hosted " << suffix << ": " << allocations << " allocations and " << locks
                          << " lock calls in 39 process calls, all in JUCE's host and wrapper\n";
            }
        }
}

//==============================================================================

const std::vector<std::pair<std::string, std::function<void()>>> groups {
    { "processing", groupProcessing },
    { "automation", groupAutomation },
    { "text", groupText },
    { "state", groupState },
    { "editor", groupEditor },
    { "bypass", groupBypass },
    { "instances", groupInstances },
    { "realtime", groupRealtime },
};

} // namespace

// The order matters: the environment is set before any instance can start its update check, and
// the plug-in path before loadPlugin is first called. Help, usage errors and a plug-in that cannot
// be found or loaded end the run before any group starts.
int main (int argc, char** argv)
{
    juce::StringArray groupNames;
    for (const auto& group : groups)
        groupNames.add (group.first);

    const ToolCommandLine commandLine ("olvar-validate", olvar::validate::usageText (groupNames));
    const auto args = commandLineArguments (argc, argv);

    // Asked first, so that help and the version work without a plug-in and whatever else is on the
    // line.
    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    std::optional<juce::File> plugin;

    try
    {
        plugin = olvar::validate::readArguments (args, groupNames, options);
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    // The default folders are searched only when the arguments name no plug-in.
    if (! plugin.has_value())
        plugin = findPluginIn (defaultPluginFolders());

    if (! plugin.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    options.plugin = *plugin;

    // Every instance's update check goes to a closed loopback port unless a case names its own server.
    const ClosedLoopbackPort closedPort;
    olvar::setEnvironmentVariable ("OLVAR_UPDATE_ENDPOINT", closedPort.urlFor ("/olvar_update.php").c_str());

    // With a proxy set, requests meant for the loopback server could be sent to the proxy instead,
    // and the cases that count requests would fail on such a machine.
    for (const auto* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
        olvar::unsetEnvironmentVariable (name);

    olvar::setEnvironmentVariable ("no_proxy", "*");
    ignoreXErrors();
    // JUCE's message loop must exist before the first plug-in is made, and it lasts until main
    // returns, after the groups have destroyed their instances.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    // The host scans the bundle once (which makes an instance of its own) before any case; a
    // plug-in that does not load is one error, not a run of cases that find nothing to test.
    {
        juce::VST3PluginFormat format;
        juce::String error;

        if (describeVst3 (format, options.plugin, error) == nullptr)
            return commandLine.failure (error);

        // The instance is dropped at once. The call also fills the description kept inside
        // loadPlugin, so that later loads make just the instance they ask for.
        if (loadPlugin() == nullptr)
            return commandLine.failure ("cannot create an instance of the plug-in in " + options.plugin.getFullPathName());
    }

    // Seeded once for the whole run, after the loading. The groups draw from it in turn, so a
    // group run alone starts at another point of the sequence than in a full run, unless it comes
    // first. To repeat a failure, keep the same seed and the same choice of groups.
    rng.seed (options.seed);
    std::cout << "olvar-validate: " << options.plugin.getFullPathName() << " (seed " << options.seed << (options.quick ? ", quick" : "") << ")\n";

    int passed = 0, failed = 0;

    for (const auto& [name, run] : groups)
    {
        // No group named means that every group runs. They run in the order of the table, whatever
        // the order on the command line.
        if (! options.groups.isEmpty() && ! options.groups.contains (name))
            continue;

        currentGroup = name;
        std::cout << name << ":\n";
        const auto start = std::chrono::steady_clock::now();
        run();
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // Read after the group has returned, when its cases have been destroyed and so counted.
        const auto& tally = tallies[name];
        std::cout << "  " << tally.passed + tally.failed << " cases, " << tally.failed << " failed (" << seconds << " s)\n";
        passed += tally.passed;
        failed += tally.failed;
    }

    std::cout << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? exitStatus::done : exitStatus::failed;
}
