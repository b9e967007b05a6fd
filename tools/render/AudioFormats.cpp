// olvar-render's audio formats and their names in messages.
#include "AudioFormats.h"

namespace olvar::render
{

juce::AudioFormatManager& audioFormats()
{
    // Made once, whichever render thread asks first; only read after that.
    static juce::AudioFormatManager& manager = [] () -> juce::AudioFormatManager&
    {
        static juce::AudioFormatManager formats;
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);
        formats.registerFormat (new juce::FlacAudioFormat(), false);
        return formats;
    }();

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
