/*
 * Loads plug-ins through JUCE's format classes, prepares them for stereo at the shared sample
 * rate, and finds and sets their parameters. loadPeer takes the whole path for an equaliser:
 * loadPlugin creates the instance, prepareStereo configures it, and findParameter resolves the
 * settings that peers wrote as text. Both loaders report failure as null with the reason in a
 * string argument. OlvarControls uses the same lookup but leaves checking the result to its
 * caller.
 */
#include "Hosting.h"

#include <cmath>

namespace olvarbench
{
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& idOrName)
{
    for (auto* parameter : processor.getParameters())
    {
        // For "freq1" an ID of either "freq1" or "sym:freq1" matches. A parameter that is not a
        // HostedParameter has no ID to compare and falls through to its name. The first match in
        // the processor's order wins, and the processor keeps ownership of it.
        if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (parameter))
            if (hosted->getParameterID() == idOrName || hosted->getParameterID() == "sym:" + idOrName)
                return parameter;

        if (parameter->getName (100) == idOrName)
            return parameter;
    }

    return nullptr;
}

void prepareStereo (juce::AudioProcessor& processor, int blockSize, bool isDouble)
{
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (stereo);
    // Layout, precision, rate and block size come before prepareToPlay, because that is where a
    // processor allocates for the values then in force.
    processor.setProcessingPrecision (isDouble ? juce::AudioProcessor::doublePrecision
                                               : juce::AudioProcessor::singlePrecision);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                       int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        error = "not found: " + identifier;
        return nullptr;
    }

    // If the file holds several plug-ins, only the first is created. The descriptions are freed on
    // return; the instance goes to the caller.
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);

    // Makes sure that a null result comes with a reason, even if the format gave none.
    if (instance == nullptr && error.isEmpty())
        error = "could not be instantiated";

    return instance;
}

// A failed lookup leaves its pointer null. The pointers belong to the processor and must not be
// used after it is gone.
OlvarControls::OlvarControls (juce::AudioProcessor& processor)
    : enable (findParameter (processor, "Enable")),
      main (findParameter (processor, "Level")),
      pitch (findParameter (processor, "Pitch"))
{
}

// Dereferences the three pointers without a test, so valid() has to be true first. The fixed
// balance goes to the parameter called Pitch.
void OlvarControls::set (float mainAmount) const
{
    enable->setValue (1.0f);
    main->setValue (mainAmount);
    pitch->setValue (balance);
}

namespace
{
juce::String decibels (double db) { return juce::String (db, 2); }
// Amplitude ratio for a level in decibels: -4 dB gives 10^(-4/20), written as 0.630957.
juce::String linearGain (double db) { return juce::String (std::pow (10.0, db / 20.0), 6); }
juce::String signedDb (double db) { return (db >= 0.0 ? "+" : "") + juce::String (db, 1); }
} // namespace

// Olvar's gains at the main amount m and balance 0.5: shelf -|16m - 8|, 128 Hz and 8 kHz 12m - 6,
// 68 Hz 10m - 5, 6 kHz 6m - 3. A Q as a bandwidth in octaves: 2/ln2 * asinh (1 / 2Q).
std::vector<Peer> peers (float mainAmount)
{
    // At m = 0.75 the shelf is -|12 - 8| = -4 dB, wide +3, g68 +2.5 and g6k +1.5. At m = 0.25 the
    // peaks change sign, while the shelf is again -|4 - 8| = -4 dB.
    const double m = mainAmount;
    const double shelf = -std::abs (16.0 * m - 8.0), wide = 12.0 * m - 6.0, g68 = 10.0 * m - 5.0, g6k = 6.0 * m - 3.0;
    const auto bands = "shelf 20 Hz " + signedDb (shelf) + " dB; peaks 68 Hz " + signedDb (g68) + ", 128 Hz " + signedDb (wide)
                     + ", 6 kHz " + signedDb (g6k) + ", 8 kHz " + signedDb (wide) + " dB";

    // The two lists number the bands differently: sec1 is 68 Hz, but LSP's band 1 is 128 Hz, so a
    // gain has to follow its frequency and not its index. The first takes gains in decibels, the
    // second as linear factors. The first also puts its shelf at 25 Hz, so its note replaces the
    // 20 Hz text.
    return {
        { "x42 fil4 (stereo)", "http://gareus.org/oss/lv2/fil4#stereo",
          { { "HighPass", "0" }, { "LowPass", "0" }, { "HSsec", "0" },
            { "LSsec", "1" }, { "LSfreq", "25" }, { "LSgain", decibels (shelf).toStdString() },
            { "sec1", "1" }, { "freq1", "68" }, { "q1", "0.1556" }, { "gain1", decibels (g68).toStdString() },
            { "sec2", "1" }, { "freq2", "128" }, { "q2", "1.7403" }, { "gain2", decibels (wide).toStdString() },
            { "sec3", "1" }, { "freq3", "6000" }, { "q3", "0.3673" }, { "gain3", decibels (g6k).toStdString() },
            { "sec4", "1" }, { "freq4", "8000" }, { "q4", "1.7403" }, { "gain4", decibels (wide).toStdString() } },
          (bands.replace ("shelf 20 Hz", "low shelf 25 Hz") + "; high shelf, high/low pass off").toStdString() },
        { "LSP para_equalizer_x16_stereo", "http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo",
          { { "mode", "IIR" }, { "fft", "Off" },
            { "ft_0", "Lo-shelf" }, { "fm_0", "RLC (BT)" }, { "f_0", "20" }, { "g_0", linearGain (shelf).toStdString() }, { "q_0", "0.7071" },
            { "ft_1", "Bell" }, { "fm_1", "RLC (BT)" }, { "f_1", "128" }, { "g_1", linearGain (wide).toStdString() }, { "q_1", "0.7794" },
            { "ft_2", "Bell" }, { "fm_2", "RLC (BT)" }, { "f_2", "8000" }, { "g_2", linearGain (wide).toStdString() }, { "q_2", "0.7794" },
            { "ft_3", "Bell" }, { "fm_3", "RLC (BT)" }, { "f_3", "68" }, { "g_3", linearGain (g68).toStdString() }, { "q_3", "9.2723" },
            { "ft_4", "Bell" }, { "fm_4", "RLC (BT)" }, { "f_4", "6000" }, { "g_4", linearGain (g6k).toStdString() }, { "q_4", "3.9239" } },
          ("IIR mode, 5 of 16 bands: " + bands + "; FFT analysis off").toStdString() },
    };
}

std::unique_ptr<juce::AudioPluginInstance> loadPeer (juce::LV2PluginFormat& format, const Peer& peer, int blockSize,
                                                     std::string& note)
{
    juce::String error;
    auto instance = loadPlugin (format, peer.uri, blockSize, error);

    if (instance == nullptr)
    {
        note = ("JUCE's LV2 host cannot load it: " + error).toStdString();
        return nullptr;
    }

    prepareStereo (*instance, blockSize, false);
    juce::StringArray missing;

    // JUCE presents a peer's enable port as its bypass switch; it stays at its default (on).
    for (const auto& setting : peer.settings)
    {
        // getValueForText lets the plug-in turn a label or number into the normalised value that
        // setValue expects.
        if (auto* parameter = findParameter (*instance, setting.port))
            parameter->setValue (parameter->getValueForText (setting.text));
        else
            missing.add (setting.port);
    }

    // One unknown port rejects the whole peer, so it is not timed with only part of its settings.
    // The note lists the IDs and names on offer, to help correct the port.
    if (! missing.isEmpty())
    {
        juce::StringArray offered;

        for (auto* parameter : instance->getParameters())
            if (auto* hosted = dynamic_cast<juce::AudioPluginInstance::HostedParameter*> (parameter))
                offered.add (hosted->getParameterID() + " (" + parameter->getName (40) + ")");

        note = ("ports not found: " + missing.joinIntoString (", ") + "; it offers " + offered.joinIntoString (", ")).toStdString();
        return nullptr;
    }

    note = peer.note;
    return instance;
}
} // namespace olvarbench
