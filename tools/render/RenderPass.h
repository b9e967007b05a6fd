// olvar-render's passes: the source run block by block through a fresh instance of the
// hosted plug-in, its output scaled, written and measured.
#pragma once

#include "HostedPlugin.h"
#include "Loudness.h"
#include "Sink.h"
#include "Source.h"

#include <functional>

namespace olvar::render
{

// What one pass of the source through the plug-in gave.
struct Pass
{
    LoudnessReading output;
    int64_t clippedSamples = 0;
    juce::String settingsText; // the instance's own account of its settings
};

// A pass from the start of the source through a fresh instance, which starts at the settings:
// every pass over the same source gives the same samples. The output is scaled by gain, written
// to the sink if there is one and measured as written; the input is measured by inputMeter if
// there is one. The plug-in's reported latency is compensated, so the output lines up with the
// input and has its length. reportFraction is told how much of the pass is done.
Pass renderPass (const Host& host, Source& source, double gain, Sink* sink, LoudnessMeter* inputMeter,
                 const std::function<void (double)>& reportFraction);

} // namespace olvar::render
