// olvar-render's loudness tables: one render's input against output, and a batch's summary.
#pragma once

#include "Loudness.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace olvar::render
{

// A gain in dB with its sign and two decimals: "+1.25".
juce::String gainText (double gainDb);

// Input against output: integrated loudness, loudness range, sample and true peak, and the change.
juce::String loudnessTable (const LoudnessReading& input, const LoudnessReading& output);

struct SummaryRow
{
    juce::String file;
    bool rendered = false;
    LoudnessReading input {}, output {};
    double gainDb = 0.0;
};

// One line per file of a batch: loudness in and out, the gain applied and the true peak out
// (or only whether it was rendered, without loudness).
juce::String summaryTable (const std::vector<SummaryRow>& rows, bool withLoudness);

} // namespace olvar::render
