#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace olvar::render
{

// The formats olvar-render reads and writes: WAV, AIFF and FLAC.
juce::AudioFormatManager& audioFormats();

// "WAV" rather than JUCE's "WAV file".
juce::String shortName (const juce::String& formatName);

} // namespace olvar::render
