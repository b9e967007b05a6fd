// olvar-render's magnitude response, from a measured impulse response, and its plot (tested against the engine).
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace olvar::render
{

// The frequencies the plug-in's bands are built around, marked on the plot and tabulated.
constexpr std::array<double, 5> bandFrequencies { 20.0, 68.0, 128.0, 6000.0, 8000.0 };

// The impulse response's length at a sample rate: the power of two of at least a second, within
// 2^16 to 2^19 samples; every tail has died away within it.
int impulseResponseLength (double sampleRate);

// Magnitude response, from an impulse response whose length is a power of two.
class MagnitudeResponse
{
public:
    MagnitudeResponse (const std::vector<float>& impulseResponse, double sampleRate);

    double getNyquist() const { return sampleRate / 2.0; }

    // Gain in dB at frequency (0 < frequency <= Nyquist), interpolated between FFT bins: for drawing.
    double gainDbAt (double frequency) const;

    // Gain in dB at exactly this frequency (the impulse response's Fourier sum there): for the table.
    double exactGainDbAt (double frequency) const;

private:
    std::vector<float> impulseResponse;
    double sampleRate, binWidth;
    std::vector<double> binDb;
};

// One curve of a plot: a response, its name in the legend and its colour.
struct PlotCurve
{
    const MagnitudeResponse& response;
    juce::String name;
    juce::Colour colour;
};

// A log-frequency plot of responses from 20 Hz to the first one's Nyquist, with the 0 dB line,
// the bands and a legend.
juce::Image drawResponsePlot (const std::vector<PlotCurve>& curves, const juce::String& title);

// One response, named "response" in the legend.
juce::Image drawResponsePlot (const MagnitudeResponse& response, const juce::String& title);

constexpr int plotWidth = 1200;
constexpr int plotHeight = 700;

} // namespace olvar::render
