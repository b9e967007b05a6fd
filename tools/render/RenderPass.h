// olvar-render's passes: the source run block by block through a fresh instance of the
// hosted plug-in, its output scaled, written and measured.
#pragma once

#include "HostedPlugin.h"
#include "Loudness.h"
#include "MeterThread.h"
#include "Sink.h"
#include "Source.h"

#include <functional>

namespace olvar::render
{

// What one pass of the source through the plug-in gave.
struct Pass
{
    LoudnessReading output {}; // when measured
    int64_t clippedSamples = 0;
    juce::String settingsText; // the instance's own account of its settings
};

// What one pass does with the source and the output.
struct PassPlan
{
    double gain = 1.0;                     // scales the output
    Sink* sink = nullptr;                  // where the output is written, if anywhere
    LoudnessMeterThread* inputMeter = nullptr; // measures the input, if there is one
    bool measureOutput = true;             // the output's loudness as written, in Pass::output
};

// A pass from the start of the source through the plug-in prepared afresh, which starts at the
// settings: every pass over the same source gives the same samples. The plug-in's reported
// latency is compensated, so the output lines up with the input and has its length.
// reportFraction is told how much of the pass is done.
Pass renderPass (HostedPlugin& plugin, Source& source, const PassPlan& plan, const std::function<void (double)>& reportFraction);

} // namespace olvar::render
