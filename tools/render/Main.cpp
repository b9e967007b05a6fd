// Renders audio through a built Olvar VST3, loaded through JUCE's VST3 hosting as a host
// loads it, and measures the plug-in's magnitude response at the same settings and the
// loudness of the audio before and after.

#include "AudioFormats.h"
#include "CommandLine.h"
#include "DemoSignal.h"
#include "Failure.h"
#include "InputFile.h"
#include "Loudness.h"
#include "LoudnessReport.h"
#include "Options.h"
#include "PluginLocation.h"
#include "PendingFile.h"
#include "ProcessEnvironment.h"
#include "ProgressLine.h"
#include "Response.h"
#include "Vst3Bundle.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace olvar::render;

namespace
{
// Float samples travel in JUCE's int sample arrays as their bit patterns.
template <typename To, typename From>
To bitCast (From value)
{
    static_assert (sizeof (To) == sizeof (From));
    To result;
    std::memcpy (&result, &value, sizeof (result));
    return result;
}

juce::String hertzText (double frequency)
{
    return frequency == std::round (frequency) ? juce::String ((int64_t) frequency) : juce::String (frequency, 2);
}

//==============================================================================
// Where the samples come from: a file, or the demo. Both give doubles, which hold every
// 16-, 24- and 32-bit float sample exactly, so a flat render reproduces its input bit for bit.
class Source
{
public:
    virtual ~Source() = default;

    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;
    virtual int64_t getLength() const = 0;

    // The next numSamples, in order from the start; silence past the end.
    virtual void read (juce::AudioBuffer<double>& destination, int numSamples) = 0;

    // Back to the start, for another pass over the same samples.
    virtual void rewind() = 0;
};

class FileSource final : public Source
{
public:
    explicit FileSource (InputFile file)
        : reader (std::move (file.reader)), length (file.length) {}

    int getNumChannels() const override { return (int) reader->numChannels; }
    double getSampleRate() const override { return reader->sampleRate; }
    int64_t getLength() const override { return length; }

    void read (juce::AudioBuffer<double>& destination, int numSamples) override
    {
        const auto channels = getNumChannels();
        raw.resize ((size_t) channels);
        int* pointers[2] {};

        for (int channel = 0; channel < channels; ++channel)
        {
            raw[(size_t) channel].resize ((size_t) numSamples);
            pointers[channel] = raw[(size_t) channel].data();
        }

        if (! reader->read (pointers, channels, position, numSamples, false))
            fail ("cannot read the input file past sample " + juce::String (position));

        // The reader gives left-aligned 32-bit integers, or floats in the same storage.
        constexpr double integerScale = 1.0 / 2147483648.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* in = pointers[channel];
            auto* out = destination.getWritePointer (channel);

            for (int i = 0; i < numSamples; ++i)
                out[i] = reader->usesFloatingPointData ? (double) bitCast<float> (in[i]) : in[i] * integerScale;
        }

        position += numSamples;
    }

    void rewind() override { position = 0; }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t length;
    std::vector<std::vector<int>> raw;
    int64_t position = 0;
};

class DemoSource final : public Source
{
public:
    DemoSource (double rate, double seconds)
        : sampleRate (rate), demo (rate, (int64_t) std::llround (seconds * rate)) {}

    int getNumChannels() const override { return DemoSignal::numChannels; }
    double getSampleRate() const override { return sampleRate; }
    int64_t getLength() const override { return demo.getLength(); }

    void read (juce::AudioBuffer<double>& destination, int numSamples) override
    {
        demo.generate (destination.getArrayOfWritePointers(), numSamples);
    }

    void rewind() override { demo = DemoSignal (sampleRate, demo.getLength()); }

private:
    double sampleRate;
    DemoSignal demo;
};

//==============================================================================
// Writes samples through a JUCE writer, quantising to the file's bit depth itself: JUCE's
// float conversion scales by 0x7fffffff and then drops the low bits, which moves some samples
// by one step.
class Sink
{
public:
    Sink (std::unique_ptr<juce::AudioFormatWriter> writerToUse, int channels)
        : writer (std::move (writerToUse)), numChannels (channels)
    {
    }

    bool isFloatingPoint() const { return writer->isFloatingPoint(); }
    int getBitsPerSample() const { return writer->getBitsPerSample(); }

    // The largest sample the file holds: above it an integer sample clips.
    double getFullScale() const { return 1.0 - std::ldexp (1.0, 1 - getBitsPerSample()); }

    // Writes the samples, each replaced by the value the file holds for it, so what is
    // measured afterwards is what was written.
    void write (juce::AudioBuffer<double>& samples, int numSamples)
    {
        scratch.resize ((size_t) numChannels);
        const auto bits = writer->getBitsPerSample();
        const auto floatingPoint = writer->isFloatingPoint();
        const auto steps = std::ldexp (1.0, bits - 1);
        const auto shift = 32 - bits;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* values = samples.getWritePointer (channel);
            auto& out = scratch[(size_t) channel];
            out.resize ((size_t) numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                if (floatingPoint)
                {
                    const auto stored = (float) values[i];
                    out[(size_t) i] = bitCast<int> (stored);
                    values[i] = stored;
                    continue;
                }

                auto step = std::nearbyint (values[i] * steps);

                if (step >= steps || step < -steps || std::isnan (step))
                {
                    ++clippedSamples;
                    step = std::isnan (step) ? 0.0 : std::clamp (step, -steps, steps - 1.0);
                }

                out[(size_t) i] = (int) (uint32_t) ((uint64_t) (int64_t) step << shift);
                values[i] = step / steps;
            }
        }

        pointers.clearQuick();
        for (int channel = 0; channel < numChannels; ++channel)
            pointers.add (scratch[(size_t) channel].data());
        pointers.add (nullptr);

        if (! writer->write (pointers.getRawDataPointer(), numSamples))
            fail ("cannot write the output file (is the disk full?)");
    }

    // Closes the file, completing its header.
    void finish() { writer.reset(); }

    int64_t getClippedSamples() const { return clippedSamples; }

private:
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels;
    std::vector<std::vector<int>> scratch;
    juce::Array<const int*> pointers;
    int64_t clippedSamples = 0;
};

//==============================================================================
struct Settings
{
    bool enable;
    double level, pitch;
};

juce::AudioProcessorParameter& findParameter (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (100) == name)
            return *parameter;

    fail ("the plug-in has no parameter named \"" + name + "\"");
}

// A hosted instance with the settings applied before it is prepared, so it starts at them.
std::unique_ptr<juce::AudioPluginInstance> createPrepared (juce::AudioPluginFormat& format,
                                                          const juce::PluginDescription& description,
                                                          const Settings& settings, double sampleRate,
                                                          int blockSize, int channels, bool doublePrecision)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        fail ("cannot create " + description.name + ": " + (error.isEmpty() ? juce::String ("unknown error") : error));

    const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);

    if (! instance->setBusesLayout (buses))
        fail (description.name + " does not accept a " + layout.getDescription().toLowerCase() + " layout");

    if (doublePrecision)
    {
        if (! instance->supportsDoublePrecisionProcessing())
            fail (description.name + " does not support double-precision processing");

        instance->setProcessingPrecision (juce::AudioProcessor::doublePrecision);
    }

    findParameter (*instance, "Enable").setValueNotifyingHost (settings.enable ? 1.0f : 0.0f);
    findParameter (*instance, "Level").setValueNotifyingHost ((float) settings.level);
    findParameter (*instance, "Pitch").setValueNotifyingHost ((float) settings.pitch);

    instance->setNonRealtime (true);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

// What one pass of the source through the plug-in gave.
struct Pass
{
    LoudnessReading output;
    int64_t clippedSamples = 0;
};

// Runs the source through the instance block by block, scaling the output by gain and
// measuring it; written to the sink if there is one, measured as written. The plug-in's
// reported latency is compensated, so the output lines up with the input and has its length.
template <typename Sample>
Pass render (juce::AudioPluginInstance& instance, Source& source, int blockSize, double gain, Sink* sink,
             LoudnessMeter* inputMeter, const std::function<void (double)>& reportFraction)
{
    const auto channels = source.getNumChannels();
    const auto total = source.getLength();
    const auto latency = (int64_t) std::max (0, instance.getLatencySamples());

    juce::AudioBuffer<double> input (channels, blockSize), output (channels, blockSize);
    juce::AudioBuffer<Sample> work (channels, blockSize);
    juce::MidiBuffer midi;
    LoudnessMeter outputMeter (channels, source.getSampleRate());

    for (int64_t position = 0; position < total + latency;)
    {
        const auto numSamples = (int) std::min<int64_t> (blockSize, total + latency - position);
        source.read (input, numSamples);

        if (inputMeter != nullptr)
            inputMeter->add (input.getArrayOfReadPointers(), (int) std::clamp<int64_t> (total - position, 0, numSamples));

        for (int channel = 0; channel < channels; ++channel)
            std::transform (input.getReadPointer (channel), input.getReadPointer (channel) + numSamples,
                            work.getWritePointer (channel), [] (double sample) { return (Sample) sample; });

        juce::AudioBuffer<Sample> block (work.getArrayOfWritePointers(), channels, numSamples);
        instance.processBlock (block, midi);
        midi.clear();

        // This block's output belongs at [position - latency, position - latency + numSamples).
        const auto outputStart = position - latency;
        const auto first = std::max<int64_t> (0, -outputStart);
        const auto last = std::min<int64_t> (numSamples, total - outputStart);

        if (last > first)
        {
            const auto length = (int) (last - first);

            for (int channel = 0; channel < channels; ++channel)
                std::transform (block.getReadPointer (channel, (int) first), block.getReadPointer (channel, (int) first) + length,
                                output.getWritePointer (channel), [gain] (Sample sample) { return (double) sample * gain; });

            if (sink != nullptr)
                sink->write (output, length);

            outputMeter.add (output.getArrayOfReadPointers(), length);
        }

        position += numSamples;
        reportFraction ((double) std::clamp<int64_t> (position - latency, 0, total) / (double) std::max<int64_t> (total, 1));
    }

    return { outputMeter.getReading(), sink != nullptr ? sink->getClippedSamples() : 0 };
}

// The whole impulse response in one block of a fresh instance: at least a second, a power of two.
template <typename Sample>
std::vector<float> measureImpulseResponse (juce::AudioPluginFormat& format, const juce::PluginDescription& description,
                                           const Settings& settings, double sampleRate, int channels)
{
    const auto size = impulseResponseLength (sampleRate);

    const auto instance = createPrepared (format, description, settings, sampleRate, size, channels,
                                          std::is_same_v<Sample, double>);
    juce::AudioBuffer<Sample> buffer (channels, size);
    buffer.clear();

    for (int channel = 0; channel < channels; ++channel)
        buffer.setSample (channel, 0, (Sample) 1);

    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources();

    std::vector<float> response ((size_t) size);
    for (int i = 0; i < size; ++i)
        response[(size_t) i] = (float) buffer.getSample (0, i);

    return response;
}

//==============================================================================
// The path as the standard library takes it: from UTF-16 on Windows, where narrow strings are
// read in the ANSI code page, which cannot name every file.
std::filesystem::path standardPath (const juce::File& file)
{
   #if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
   #else
    return std::filesystem::path (file.getFullPathName().toStdString());
   #endif
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    std::error_code error;
    return std::filesystem::equivalent (standardPath (a), standardPath (b), error);
}

// Neither over any input of this run (a later input may be an earlier output's name), nor
// where a file cannot go.
void checkWritableTarget (const juce::File& target, const juce::String& what, const juce::Array<juce::File>& inputs)
{
    for (const auto& input : inputs)
        if (sameFile (target, input))
            fail ("refusing to write the " + what + " over the input file " + input.getFullPathName());

    if (target.isDirectory())
        fail ("the " + what + " path " + target.getFullPathName() + " is a folder");

    if (! target.getParentDirectory().isDirectory())
        fail ("the folder " + target.getParentDirectory().getFullPathName() + " for the " + what + " does not exist");
}

juce::String signedNumber (double value)
{
    const auto rounded = std::round (value * 10.0) / 10.0;
    const auto text = std::abs (rounded - std::round (rounded)) < 1.0e-9 ? juce::String ((int) std::lround (rounded))
                                                                          : juce::String (rounded, 1);
    return rounded > 0.0 ? "+" + text : text;
}

struct FileDetails
{
    juce::String formatName;
    int bits = 0;
    bool floatingPoint = false;
};

// "32-bit float", "24-bit integer".
juce::String sampleText (const FileDetails& details)
{
    return juce::String (details.bits) + "-bit " + (details.floatingPoint ? "float" : "integer");
}

juce::String describe (const FileDetails& details)
{
    return juce::String (details.bits) + "-bit" + (details.floatingPoint ? " float " : " ") + shortName (details.formatName);
}

// The length of a render's audio, which is how the progress bar shares out the run. A file
// that cannot be opened counts as nothing: it fails with its reason when its turn comes.
double secondsOf (const Options& options, const juce::File& input)
{
    if (input == juce::File())
        return options.demoSeconds;

    try
    {
        const auto opened = openInput (input);
        return (double) opened.length / opened.reader->sampleRate;
    }
    catch (const Failure&)
    {
        return 0.0;
    }
}

//==============================================================================
// The plug-in found in its bundle, and how every render of this run uses it.
struct Host
{
    juce::VST3PluginFormat& format;
    juce::PluginDescription description;
    Settings settings;
    int blockSize;
    bool doublePrecision;
};

// What the plug-in itself reports, so a value it rejected or snapped shows.
juce::String describeSettings (juce::AudioPluginInstance& instance)
{
    auto& level = findParameter (instance, "Level");
    return "Enable " + findParameter (instance, "Enable").getCurrentValueAsText()
           + ", Level " + level.getCurrentValueAsText()
           + " (readout " + signedNumber (200.0 * level.getValue() - 100.0) + ")"
           + ", Pitch " + findParameter (instance, "Pitch").getCurrentValueAsText();
}

// A pass through a fresh instance, which starts at the settings: every pass over the same
// source gives the same samples.
Pass renderPass (const Host& host, Source& source, double gain, Sink* sink, LoudnessMeter* inputMeter,
                 juce::String& settingsText, const std::function<void (double)>& reportFraction)
{
    source.rewind();
    auto instance = createPrepared (host.format, host.description, host.settings, source.getSampleRate(),
                                    host.blockSize, source.getNumChannels(), host.doublePrecision);
    settingsText = describeSettings (*instance);

    const auto pass = host.doublePrecision
                          ? render<double> (*instance, source, host.blockSize, gain, sink, inputMeter, reportFraction)
                          : render<float> (*instance, source, host.blockSize, gain, sink, inputMeter, reportFraction);
    instance->releaseResources();
    return pass;
}

//==============================================================================
// One render's part of the progress bar: from start, as long as its audio, in equal parts per pass.
struct ProgressShare
{
    ProgressLine& line;
    double start, seconds;
    int passes;

    void update (int pass, double fraction) const
    {
        line.update (start + seconds * std::min (1.0, (pass + fraction) / passes));
    }
};

void printNote (ProgressLine& progress, const juce::String& text)
{
    progress.hide();
    std::cerr << "olvar-render: " << text << "\n" << std::flush;
}

void requireIntegratedLoudness (const LoudnessReading& reading, const juce::String& what)
{
    if (! reading.hasIntegrated())
        fail (what + " is too quiet or too short for an integrated loudness reading (that needs at least 0.4 s"
              " above -70 LUFS), so there is no loudness to match");
}

// An integer file cannot hold a sample above its full scale: refuse rather than clip.
void requireHeadroom (const Sink& sink, double unscaledPeakDbfs, double gainDb)
{
    if (sink.isFloatingPoint())
        return;

    const auto overshoot = unscaledPeakDbfs + gainDb - 20.0 * std::log10 (sink.getFullScale());

    if (overshoot > 0.0)
        fail ("matching the loudness needs " + gainText (gainDb) + " dB of gain, which would take the "
              + juce::String (sink.getBitsPerSample()) + "-bit output's sample peak "
              + juce::String (overshoot, 2) + " dB over full scale; nothing written");
}

struct Outcome
{
    juce::String settingsText, report;
    LoudnessReading input, output;
    double gainDb = 0.0;
};

// The audio's default name: NAME-olvar.EXT next to the input.
juce::File defaultOutputFor (const juce::File& input)
{
    return input.getSiblingFile (input.getFileNameWithoutExtension() + "-olvar" + input.getFileExtension());
}

// The plot's default name: the audio's with -response.png in place of its extension, or after
// it ("song-olvar-flac-response.png") when another render of the run would take the same name.
juce::File defaultPlotFor (const juce::File& output, bool keepExtension)
{
    const auto name = keepExtension ? output.getFileNameWithoutExtension() + "-" + output.getFileExtension().substring (1)
                                    : output.getFileNameWithoutExtension();
    return output.getSiblingFile (name + "-response.png");
}

// Inputs of one name in one folder but of different formats (song.flac, song.aiff) have outputs
// apart, and would share a plot.
std::vector<bool> plotsSharingAName (const juce::Array<juce::File>& inputs)
{
    std::vector<bool> shared ((size_t) inputs.size(), false);

    for (int i = 0; i < inputs.size(); ++i)
        for (int j = 0; j < inputs.size(); ++j)
            if (i != j && defaultOutputFor (inputs[i]) != defaultOutputFor (inputs[j])
                && defaultPlotFor (defaultOutputFor (inputs[i]), false) == defaultPlotFor (defaultOutputFor (inputs[j]), false))
                shared[(size_t) i] = true;

    return shared;
}

juce::String lengthText (int64_t frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + juce::String ((double) frames / sampleRate, 2) + " s)";
}

Outcome renderOne (const Host& host, const Options& options, const juce::File& input, bool plotNamedWithFormat,
                   const ProgressShare& progress)
{
    // The source, and the format it is written back in.
    std::unique_ptr<Source> source;
    juce::AudioFormat* outputFormat = nullptr;
    FileDetails details;
    juce::StringPairArray metadata;
    auto output = options.output;
    const auto fromFile = input != juce::File();

    if (fromFile)
    {
        auto opened = openInput (input);
        details = { opened.format->getFormatName(), (int) opened.reader->bitsPerSample, opened.reader->usesFloatingPointData };
        metadata = opened.reader->metadataValues;
        outputFormat = opened.format;

        if (opened.isCutShort())
            printNote (progress.line, "warning: " + input.getFullPathName() + " holds "
                                          + lengthText (opened.length, opened.reader->sampleRate) + " of audio, less than the "
                                          + lengthText (opened.reader->lengthInSamples, opened.reader->sampleRate)
                                          + " its header promises (the file was cut short); rendering what is there");

        source = std::make_unique<FileSource> (std::move (opened));

        if (output == juce::File())
            output = defaultOutputFor (input);
    }
    else
    {
        source = std::make_unique<DemoSource> ((double) options.demoRate, options.demoSeconds);
        outputFormat = audioFormats().findFormatForFileExtension (".wav");
        details = { outputFormat->getFormatName(), 24, false };

        if (output == juce::File())
            output = juce::File::getCurrentWorkingDirectory().getChildFile ("olvar-demo.wav");
    }

    const auto plot = options.plot != juce::File() ? options.plot : defaultPlotFor (output, plotNamedWithFormat);

    if (! plot.hasFileExtension (".png"))
        fail ("the plot is a PNG image: its path must end in .png, not " + plot.getFileName());

    if (sameFile (plot, output))
        fail ("the plot and the audio cannot both be written to " + output.getFullPathName());

    checkWritableTarget (output, "output", options.inputs);
    checkWritableTarget (plot, "plot", options.inputs);

    const auto sampleRate = source->getSampleRate();
    const auto channels = source->getNumChannels();
    const auto sourceName = fromFile ? input.getFullPathName() : juce::String ("the demo");

    // Render into a temporary file beside the output; a new pass starts it again.
    PendingFile pendingAudio (output);
    bool formatNoted = false;

    const auto openSink = [&]
    {
        pendingAudio.getTemporary().deleteFile();
        auto stream = pendingAudio.getTemporary().createOutputStream();

        if (stream == nullptr || stream->failedToOpen())
            fail ("cannot create " + pendingAudio.getTemporary().getFullPathName());

        // JUCE 7.0.5 writes 32-bit WAV only as float, and AIFF only at 8, 16 and 24 bits: a depth
        // the format cannot write is written at the deepest it can.
        const auto depths = outputFormat->getPossibleBitDepths();
        const auto bits = depths.contains (details.bits) ? details.bits : *std::max_element (depths.begin(), depths.end());
        const auto quality = outputFormat->getQualityOptions().isEmpty() ? 0 : outputFormat->getQualityOptions().size() / 2;
        std::unique_ptr<juce::AudioFormatWriter> writer (outputFormat->createWriterFor (
            stream.get(), sampleRate, (unsigned int) channels, bits, metadata, quality));

        if (writer == nullptr)
            fail ("cannot write " + describe (details) + " files");

        stream.release(); // the writer owns it now
        const FileDetails written { details.formatName, writer->getBitsPerSample(), writer->isFloatingPoint() };

        if ((written.bits != details.bits || written.floatingPoint != details.floatingPoint) && ! formatNoted)
            printNote (progress.line, "note: the input's " + sampleText (details) + " samples are written as "
                                          + sampleText (written) + " samples, the "
                                          + (written.bits == details.bits ? "only " + juce::String (written.bits) + "-bit" : juce::String ("deepest"))
                                          + " " + shortName (details.formatName) + " that can be written");

        formatNoted = true;
        return std::make_unique<Sink> (std::move (writer), channels);
    };

    auto sink = openSink();
    juce::String settingsText;
    int passesDone = 0;

    const auto runPass = [&] (double gainDb, Sink* target, LoudnessMeter* inputMeter)
    {
        const auto pass = passesDone++;
        return renderPass (host, *source, std::pow (10.0, gainDb / 20.0), target, inputMeter, settingsText,
                           [&progress, pass] (double fraction) { progress.update (pass, fraction); });
    };

    // Matching needs the output's loudness before anything is written: a first pass measures it.
    LoudnessMeter inputMeter (channels, sampleRate);
    auto pass = runPass (0.0, options.matchLoudness ? nullptr : sink.get(), &inputMeter);
    const auto inputLoudness = inputMeter.getReading();
    double gainDb = 0.0;

    if (options.matchLoudness)
    {
        requireIntegratedLoudness (inputLoudness, sourceName);
        const auto unscaledPeakDbfs = pass.output.samplePeakDbfs;

        // The meter's absolute gate is a fixed level, so a gain can move quiet blocks across
        // it: what was written is measured, and corrected until it matches.
        constexpr int maxWrites = 4;

        for (int write = 1;; ++write)
        {
            requireIntegratedLoudness (pass.output, "the rendered output of " + sourceName);
            gainDb += inputLoudness.integratedLufs - pass.output.integratedLufs;
            requireHeadroom (*sink, unscaledPeakDbfs, gainDb);

            if (write > 1)
            {
                sink.reset();
                sink = openSink();
            }

            pass = runPass (gainDb, sink.get(), nullptr);
            const auto miss = std::abs (pass.output.integratedLufs - inputLoudness.integratedLufs);

            if (miss <= 0.01 || (write == maxWrites && miss <= 0.1))
                break;

            if (write == maxWrites)
                fail ("cannot match the loudness of " + sourceName + " within 0.1 LU (" + juce::String (miss, 2)
                      + " LU off after " + juce::String (maxWrites) + " tries)");
        }
    }

    sink->finish();

    // The response at the same settings, rate, layout and precision.
    const MagnitudeResponse response (host.doublePrecision
                                          ? measureImpulseResponse<double> (host.format, host.description, host.settings, sampleRate, channels)
                                          : measureImpulseResponse<float> (host.format, host.description, host.settings, sampleRate, channels),
                                      sampleRate);

    const auto precisionText = juce::String (host.doublePrecision ? "double" : "single") + " precision";
    const auto title = host.description.name + " response: " + settingsText + ", " + hertzText (sampleRate) + " Hz, "
                       + precisionText;

    PendingFile pendingPlot (plot);
    {
        juce::FileOutputStream stream (pendingPlot.getTemporary());
        juce::PNGImageFormat png;

        if (stream.failedToOpen() || ! png.writeImageToStream (drawResponsePlot (response, title), stream))
            fail ("cannot write the plot to " + pendingPlot.getTemporary().getFullPathName());

        stream.flush();

        if (stream.getStatus().failed())
            fail ("cannot write the plot: " + stream.getStatus().getErrorMessage());
    }

    juce::String error;
    if (! pendingAudio.commit (error) || ! pendingPlot.commit (error))
        fail (error);

    if (pass.clippedSamples > 0)
        printNote (progress.line, "warning: " + juce::String (pass.clippedSamples) + " samples clipped at full scale in "
                                      + output.getFileName());

    juce::String report;
    report << "Rendered: " << (fromFile ? input.getFileName() : juce::String ("demo")) << ", "
           << juce::String ((double) source->getLength() / sampleRate, 2) << " s, "
           << (channels == 1 ? "mono" : "stereo") << ", " << hertzText (sampleRate) << " Hz, "
           << describe (details) << ", " << precisionText << ", blocks of " << juce::String (host.blockSize) << "\n"
           << "Gain at the band frequencies:\n";

    for (const auto frequency : bandFrequencies)
    {
        report << hertzText (frequency).paddedLeft (' ', 8) << " Hz  ";

        if (frequency <= response.getNyquist())
            report << juce::String::formatted ("%+7.2f dB\n", std::round (response.exactGainDbAt (frequency) * 100.0) / 100.0 + 0.0);
        else
            report << "    n/a (above half the sample rate)\n";
    }

    report << loudnessTable (inputLoudness, pass.output);

    if (options.matchLoudness)
        report << "Gain applied: " << gainText (gainDb) << " dB, matching the input's integrated loudness\n";

    report << "Audio: " << output.getFullPathName() << "\n"
           << "Plot:  " << plot.getFullPathName() << "\n";

    return { settingsText, report, inputLoudness, pass.output, gainDb };
}

int run (const Options& options, const juce::File& plugin)
{
    // The plug-in, as a host finds and loads it.
    juce::VST3PluginFormat vst3;
    juce::String error;
    const auto description = describeVst3 (vst3, plugin, error);

    if (description == nullptr)
        fail (error);

    const Host host { vst3, *description, { options.enable, options.level, options.pitch },
                      options.blockSize, options.doublePrecision };

    auto inputs = options.inputs;
    if (inputs.isEmpty())
        inputs.add (juce::File()); // the demo

    const auto plotNamedWithFormat = plotsSharingAName (inputs);
    std::vector<double> seconds;
    double totalSeconds = 0.0;

    for (const auto& input : inputs)
    {
        seconds.push_back (secondsOf (options, input));
        totalSeconds += seconds.back();
    }

    // A bar only on a terminal, and only when there is something to wait for.
    ProgressLine progress (totalSeconds, isatty (STDERR_FILENO) != 0 && totalSeconds > 10.0);
    const auto batch = inputs.size() > 1;
    const auto currentFolder = juce::File::getCurrentWorkingDirectory();
    std::vector<SummaryRow> summary;
    double secondsDone = 0.0;
    bool anyRendered = false, anyFailed = false;

    for (int i = 0; i < inputs.size(); ++i)
    {
        // A file that failed before its passes leaves its share of the bar behind it.
        progress.update (secondsDone);

        const auto& input = inputs.getReference (i);
        SummaryRow row;
        row.file = input.getRelativePathFrom (currentFolder);

        const auto reportFailure = [&] (juce::String message)
        {
            // In a batch every error names its file.
            if (batch && ! message.contains (input.getFullPathName()))
                message = row.file + ": " + message;

            printNote (progress, message);
            anyFailed = true;
        };

        try
        {
            const auto outcome = renderOne (host, options, input, plotNamedWithFormat[(size_t) i],
                                            { progress, secondsDone, seconds[(size_t) i], options.matchLoudness ? 2 : 1 });
            progress.hide();

            if (! anyRendered)
                std::cout << host.description.name << " " << host.description.version << " from "
                          << plugin.getFullPathName() << "\n"
                          << "Settings: " << outcome.settingsText << "\n";
            else
                std::cout << "\n";

            std::cout << outcome.report << std::flush;
            anyRendered = true;
            row = { row.file, true, outcome.input, outcome.output, outcome.gainDb };
        }
        catch (const Failure& failure)
        {
            reportFailure (failure.message);
        }
        catch (const std::exception& exception)
        {
            reportFailure (exception.what());
        }

        summary.push_back (row);
        secondsDone += seconds[(size_t) i];
    }

    progress.finish();

    if (batch)
        std::cout << "\n" << summaryTable (summary);

    return anyFailed ? exitStatus::failed : exitStatus::done;
}
} // namespace

int main (int argc, char** argv)
{
    // Rendering should not ask the internet about updates: the plug-in's check goes to a
    // closed loopback port unless the caller chose an endpoint.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", "http://127.0.0.1:9/olvar_update.php");

    const ToolCommandLine commandLine ("olvar-render", usageText (describeFolders (defaultPluginFolders())));
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    Options options;

    try
    {
        options = parseOptions (args, juce::File::getCurrentWorkingDirectory());
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    const auto plugin = options.plugin.has_value() ? options.plugin : findPluginIn (defaultPluginFolders());

    if (! plugin.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    removePendingFilesOnSignals();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        return run (options, *plugin);
    }
    catch (const Failure& failure)
    {
        return commandLine.failure (failure.message);
    }
    catch (const std::exception& exception)
    {
        return commandLine.failure (exception.what());
    }
}
