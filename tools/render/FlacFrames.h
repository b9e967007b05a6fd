// olvar-render's check of a FLAC file's length: what its header claims against what its frames
// hold, so that a damaged header cannot make a small file render as hours of silence.
#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace olvar::render
{

// The sample frames a FLAC file's audio frames reach to: the end of its last frame, found by
// reading the frame headers at the end of the file (each checked by its CRC, and by the one
// before it, which must number the frame just before). Nothing when the file does not start
// with a STREAMINFO block or no such frame is found near its end.
std::optional<int64_t> flacFramesHeld (juce::InputStream& file);

} // namespace olvar::render
