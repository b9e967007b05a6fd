// olvar-validate's state group for the LV2 edition. The plug-in keeps no state of its own: an
// LV2 host restores a session by setting the input control ports to the values it saved. So a
// session's values given to a new instance must give the same output bit for bit; values no
// host should send must act exactly as the plug-in promises (not a number or infinite: ignored;
// out of range: clamped; a switch: on above 0; between the 0.001 steps: rounded); and damaged
// sessions (random, cut, garbled numbers) must never give bad output, nor leave a trace once a
// good one is restored.
#include "Groups.h"
#include "Hosting.h"
#include "Random.h"
#include "Runner.h"
#include "Signals.h"

#include <cstring>
#include <iterator>
#include <map>

namespace olvar::validate
{
namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

// Ports' values by symbol, as text, as a session file holds them (Lv2PluginInstance keeps them
// as the attributes of one XML element).
using PortValues = std::map<juce::String, juce::String>;

// The instance's session with some ports' values replaced.
juce::MemoryBlock sessionWith (juce::AudioPluginInstance& instance, const PortValues& values)
{
    juce::MemoryBlock session;
    instance.getStateInformation (session);
    auto ports = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize());

    for (const auto& [symbol, text] : values)
        ports->setAttribute (symbol, text);

    juce::AudioProcessor::copyXmlToBinary (*ports, session);
    return session;
}

void restore (juce::AudioPluginInstance& instance, const juce::MemoryBlock& session)
{
    instance.setStateInformation (session.getData(), (int) session.getSize());
}

void setPorts (juce::AudioPluginInstance& instance, const PortValues& values)
{
    restore (instance, sessionWith (instance, values));
}

// A session as text for a failure message: its ports, or its size when it holds none.
std::string describeSession (const juce::MemoryBlock& session)
{
    if (const auto ports = juce::AudioProcessor::getXmlFromBinary (session.getData(), (int) session.getSize()))
        return ports->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();

    return describe (session.getSize(), " bytes that hold no session");
}

// Plays `blocks` blocks of the input from block `first` on; gives the output, channel after
// channel, each block scanned.
std::vector<float> play (juce::AudioPluginInstance& instance, const std::vector<std::vector<float>>& input, int channels,
                         int first, int blocks, OutputScan& scan)
{
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> output;

    for (int block = first; block < first + blocks; ++block)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * blockSize, blockSize);

        instance.processBlock (buffer, midi);
        scan.scan (buffer, channels, block * blockSize);

        for (int c = 0; c < channels; ++c)
            output.insert (output.end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
    }

    return output;
}

bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
}

const char* layoutName (int channels) { return channels == 1 ? "mono" : "stereo"; }

// Random settings saved, restored in a new instance: the same session back, the same output.
void checkSessionGivesIdenticalOutput (const Options& options, int channels)
{
    Case test (describe ("new-instance-from-session-identical-output/", layoutName (channels)));
    auto original = loadPlugin();

    if (! test.check (original != nullptr, "cannot load the plug-in"))
        return;

    const auto input = makeSignal<float> (Signal::music, rate, blockSize * 16);

    for (int round = 0; round < (options.quick ? 10 : 40); ++round)
    {
        for (auto* parameter : ownParameters (*original))
            parameter->setValueNotifyingHost (randomParameterValue());

        original->getBypassParameter()->setValueNotifyingHost (uniformInt (0, 7) == 0 ? 1.0f : 0.0f);

        juce::MemoryBlock saved, again;
        original->getStateInformation (saved);
        auto restored = loadPlugin();
        restore (*restored, saved);
        restored->getStateInformation (again);
        test.check (again == saved, describe ("round ", round, ": the new instance's session differs from the one it was given"));

        OutputScan scan;
        std::vector<std::vector<float>> outputs;

        for (auto* instance : { original.get(), restored.get() })
        {
            prepareToProcess (*instance, channels, juce::AudioProcessor::singlePrecision, rate, blockSize);
            outputs.push_back (play (*instance, input, channels, 0, 16, scan));
        }

        test.check (scan.problem.empty(), describe ("round ", round, ": ", scan.problem));
        test.check (sameBits (outputs[0], outputs[1]),
                    describe ("round ", round, ": the new instance's output differs from the original's (", describeSession (saved), ")"));
    }
}

// A value sent to a port, what the port held before, and the valid value it must act as.
struct PortValueCase
{
    const char* symbol;
    const char* before;
    const char* sent;
    const char* actsAs;
};

const PortValueCase portValueCases[] {
    // Not a number, or infinite: ignored, so the port acts as before.
    { "dbMain", "0.3", "nan", "0.3" }, { "dbMain", "0.3", "inf", "0.3" }, { "dbMain", "0.7", "-inf", "0.7" },
    { "dbPitch", "0.3", "nan", "0.3" }, { "dbPitch", "0.3", "inf", "0.3" }, { "dbPitch", "0.7", "-inf", "0.7" },
    { "dbEnable", "1", "nan", "1" }, { "dbEnable", "0", "inf", "0" }, { "dbEnable", "1", "-inf", "1" },
    { "enabled", "1", "nan", "1" }, { "enabled", "0", "inf", "0" }, { "enabled", "1", "-inf", "1" },
    // Out of the 0..1 range: clamped to it.
    { "dbMain", "0.3", "2", "1" }, { "dbMain", "0.3", "1e30", "1" }, { "dbMain", "0.7", "-1", "0" }, { "dbMain", "0.7", "-1e-40", "0" },
    { "dbPitch", "0.3", "2", "1" }, { "dbPitch", "0.3", "1e30", "1" }, { "dbPitch", "0.7", "-1", "0" }, { "dbPitch", "0.7", "-1e-40", "0" },
    // A switch is on above 0, as LV2 reads lv2:toggled ports.
    { "dbEnable", "0", "0.001", "1" }, { "dbEnable", "0", "1e-45", "1" }, { "dbEnable", "0", "5", "1" }, { "dbEnable", "1", "-1", "0" },
    { "enabled", "0", "0.25", "1" }, { "enabled", "0", "7", "1" }, { "enabled", "1", "-2", "0" },
    // Between the parameters' 0.001 steps: the nearest step.
    { "dbMain", "0.3", "0.7504", "0.75" }, { "dbMain", "0.3", "0.7496", "0.75" },
    { "dbPitch", "0.3", "0.7504", "0.75" }, { "dbPitch", "0.3", "0.7496", "0.75" },
};

// Each value sent to one instance, its valid equivalent to another, both after the same start:
// the outputs must match bit for bit.
void checkPortValues (int channels)
{
    Case test (describe ("values-ignored-clamped-switched-rounded/", layoutName (channels)));
    auto sent = loadPlugin(), reference = loadPlugin();

    if (! test.check (sent != nullptr && reference != nullptr, "cannot load the plug-in"))
        return;

    const PortValues start { { "dbEnable", "1" }, { "dbMain", "0.8" }, { "dbPitch", "0.35" }, { "enabled", "1" } };
    const auto input = makeSignal<float> (Signal::music, rate, blockSize * 32);

    for (const auto& value : portValueCases)
    {
        auto before = start;
        before[value.symbol] = value.before;
        OutputScan scan;
        std::vector<std::vector<float>> outputs;

        for (auto* instance : { sent.get(), reference.get() })
        {
            prepareToProcess (*instance, channels, juce::AudioProcessor::singlePrecision, rate, blockSize);
            setPorts (*instance, before);
            play (*instance, input, channels, 0, 8, scan);
            setPorts (*instance, { { value.symbol, instance == sent.get() ? value.sent : value.actsAs } });
            outputs.push_back (play (*instance, input, channels, 8, 24, scan));
        }

        const auto what = describe (value.symbol, " ", value.before, " then ", value.sent);
        test.check (scan.problem.empty(), what + ": " + scan.problem);
        test.check (sameBits (outputs[0], outputs[1]), describe (what, " did not act as ", value.actsAs));
    }
}

// Damage as a project file might suffer it: random bytes, a cut, characters changed in the
// text, or numbers replaced by what no host should write.
juce::MemoryBlock damaged (const juce::MemoryBlock& valid)
{
    static const char* const badNumbers[] { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e-45", "-0", "", "x",
                                            "0x10", "1e", "--1", "0.5.5", "1e999", "1e-400", "999999999999999999999" };
    auto ports = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
    juce::MemoryBlock block (valid);

    switch (uniformInt (0, 3))
    {
        case 0:
            block.setSize ((size_t) uniformInt (0, 300));
            for (size_t i = 0; i < block.getSize(); ++i)
                block[i] = (char) uniformInt (0, 255);
            return block;

        case 1:
            block.setSize ((size_t) uniformInt (0, (int) block.getSize()));
            return block;

        case 2:
            for (int i = uniformInt (1, 6); i > 0; --i)
                block[(size_t) uniformInt (8, (int) block.getSize() - 1)] = (char) uniformInt (0, 255);
            return block;

        default:
            for (int i = 0; i < ports->getNumAttributes(); ++i)
                if (uniformInt (0, 1) == 0)
                    ports->setAttribute (ports->getAttributeName (i),
                                         uniformInt (0, 3) == 0 ? juce::String (uniform (-1.0e6f, 1.0e6f))
                                                                : juce::String (badNumbers[uniformInt (0, (int) std::size (badNumbers) - 1)]));

            juce::AudioProcessor::copyXmlToBinary (*ports, block);
            return block;
    }
}

// Damaged sessions restored while processing; then the good one must give what a new instance
// given it gives.
void checkDamagedSessions (const Options& options)
{
    Case test ("damaged-sessions");
    auto instance = loadPlugin(), fresh = loadPlugin();

    if (! test.check (instance != nullptr && fresh != nullptr, "cannot load the plug-in"))
        return;

    for (auto* parameter : ownParameters (*instance))
        parameter->setValueNotifyingHost (randomParameterValue());

    juce::MemoryBlock valid;
    instance->getStateInformation (valid);
    prepareToProcess (*instance, 2, juce::AudioProcessor::singlePrecision, rate, blockSize);
    const auto input = makeSignal<float> (Signal::music, rate, blockSize * 64);
    OutputScan scan;

    for (int round = 0; round < (options.quick ? 300 : 2000) && scan.problem.empty(); ++round)
    {
        const auto block = damaged (valid);
        restore (*instance, block);
        play (*instance, input, 2, (2 * round) % 62, 2, scan);
        test.check (scan.problem.empty(), describe ("round ", round, ", after the session ", describeSession (block), ": ", scan.problem));
    }

    std::vector<std::vector<float>> outputs;

    for (auto* plugin : { instance.get(), fresh.get() })
    {
        restore (*plugin, valid);
        prepareToProcess (*plugin, 2, juce::AudioProcessor::singlePrecision, rate, blockSize);
        outputs.push_back (play (*plugin, input, 2, 0, 16, scan));
    }

    test.check (sameBits (outputs[0], outputs[1]), "after the damaged sessions, the good one did not give what a new instance gives");
}
} // namespace

void groupLv2State (const Options& options)
{
    for (int channels : { 2, 1 })
    {
        checkSessionGivesIdenticalOutput (options, channels);
        checkPortValues (channels);
    }

    checkDamagedSessions (options);
}

} // namespace olvar::validate
