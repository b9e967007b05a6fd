// olvar-render's audio formats: the ones it reads and writes (WAV, AIFF, FLAC) and how a file's
// format and depth are named in its messages.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace olvar::render
{

// The formats olvar-render reads and writes: WAV, AIFF and FLAC.
juce::AudioFormatManager& audioFormats();

// "WAV" rather than JUCE's "WAV file".
juce::String shortName (const juce::String& formatName);

// A file's format and the kind of samples it holds.
struct FileDetails
{
    juce::String formatName;
    int bits = 0;
    bool floatingPoint = false;
};

// "32-bit float", "24-bit integer".
juce::String sampleText (const FileDetails& details);

// "24-bit WAV", "32-bit float WAV".
juce::String describe (const FileDetails& details);

} // namespace olvar::render
