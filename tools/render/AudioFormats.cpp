// olvar-render's audio formats and their names in messages.
#include "AudioFormats.h"

namespace olvar::render
{

juce::AudioFormatManager& audioFormats()
{
    static juce::AudioFormatManager manager;

    if (manager.getNumKnownFormats() == 0)
    {
        manager.registerFormat (new juce::WavAudioFormat(), true);
        manager.registerFormat (new juce::AiffAudioFormat(), false);
        manager.registerFormat (new juce::FlacAudioFormat(), false);
    }

    return manager;
}

juce::String shortName (const juce::String& formatName)
{
    return formatName.upToLastOccurrenceOf (" file", false, false);
}

juce::String sampleText (const FileDetails& details)
{
    return juce::String (details.bits) + "-bit " + (details.floatingPoint ? "float" : "integer");
}

juce::String describe (const FileDetails& details)
{
    return juce::String (details.bits) + "-bit" + (details.floatingPoint ? " float " : " ") + shortName (details.formatName);
}

} // namespace olvar::render
