// olvar-render's check of a WAV or AIFF file's chunks before any reader sees them.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace olvar::render
{

// Why the chunks of a WAV (RIFF, RF64) or AIFF file cannot be read safely, or nothing when they
// can: every chunk but the audio must lie within the file, and the counts of cues, markers and
// comments in it must fit their chunk (JUCE 7's readers trust them, and a damaged count made
// one of them take many seconds and half a gigabyte over a file of 121 bytes). The audio chunk
// may run past the end: a file cut short is rendered as far as it goes. Other files pass.
std::optional<juce::String> findContainerFault (juce::InputStream& file);

} // namespace olvar::render
