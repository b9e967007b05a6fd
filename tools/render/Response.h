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

// A log-frequency plot of the response from 20 Hz to Nyquist, with the 0 dB line and the bands.
juce::Image drawResponsePlot (const MagnitudeResponse& response, const juce::String& title);

constexpr int plotWidth = 1200;
constexpr int plotHeight = 700;

} // namespace olvar::render
