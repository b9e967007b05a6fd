// olvar-render's loudness matching (--match-loudness): how the one gain that brings the
// output's integrated loudness to the input's is found, and when matching refuses.
#pragma once

#include "AudioFormats.h"
#include "RenderPass.h"

#include <functional>

namespace olvar::render
{

struct Match
{
    Pass written; // the last pass written, measured as written
    double gainDb = 0.0;
};

// Finds the gain from a first pass that measured the input and the unscaled output (and wrote
// nothing), then writes with it: writeAt renders a pass at a gain into the output file, written
// at the depth `written`, and measures what was written. The gain is corrected until the
// output matches within 0.01 LU, or 0.1 LU after four writes. Throws a Failure when the input
// or output has no integrated loudness, when an integer file would clip, or when four writes
// miss by more than 0.1 LU; sourceName names the input in those messages.
Match matchLoudness (const LoudnessReading& input, const Pass& unscaled, const juce::String& sourceName,
                     const FileDetails& written, const std::function<Pass (double gainDb)>& writeAt);

} // namespace olvar::render
