// olvar-render's true-peak meter.
#pragma once

#include <cstddef>
#include <vector>

namespace olvar::render
{

// The true peak of each channel as libebur128 measures it (ITU-R BS.1770 Annex 2): the samples
// and the values between them, from its 49-tap polyphase interpolator, four times oversampled
// below 96 kHz and twice below 192 kHz; the samples alone from 192 kHz. The same figures in a
// fraction of the time: a stretch of audio whose samples are too small for any value between
// them to reach the peak found so far is not interpolated at all.
class TruePeakMeter
{
public:
    TruePeakMeter (int numChannels, double sampleRate);

    void add (const double* const* channels, int numSamples);

    // The channel's true peak, linear, full scale at 1.
    double getPeak (int channel) const { return peaks[(size_t) channel]; }

private:
    void addChannel (int channel, const double* samples, int numSamples);
    void interpolate (std::vector<double>& history, size_t first, size_t last, double& peak) const;

    // Each phase's taps over the window of samples an output reads, oldest first (zeros where a
    // phase has no tap). A phase that only passes a sample on is left out: the samples count anyway.
    std::vector<std::vector<double>> phases;
    size_t historyLength = 0;  // the earlier samples an output needs
    double gainBound = 0.0;    // no phase's output exceeds this times its largest input
    std::vector<std::vector<double>> histories;
    std::vector<double> peaks;
};

} // namespace olvar::render
