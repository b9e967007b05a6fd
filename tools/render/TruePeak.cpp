// olvar-render's true-peak meter: libebur128's interpolator, run only where it can matter.
#include "TruePeak.h"

#include <algorithm>
#include <cmath>

namespace olvar::render
{
namespace
{
constexpr int taps = 49;
constexpr double pi = 3.14159265358979323846;
constexpr size_t stretch = 32; // outputs whose inputs are checked together before interpolating
} // namespace

TruePeakMeter::TruePeakMeter (int numChannels, double sampleRate)
    : histories ((size_t) numChannels), peaks ((size_t) numChannels, 0.0)
{
    const auto factor = sampleRate < 96000.0 ? 4 : sampleRate < 192000.0 ? 2 : 1;

    if (factor > 1)
    {
        historyLength = (size_t) ((taps + factor - 1) / factor - 1);
        std::vector<std::vector<double>> dense ((size_t) factor, std::vector<double> (historyLength + 1, 0.0));
        std::vector<int> tapCounts ((size_t) factor, 0);

        // A Hann-windowed sinc, its taps dealt out to the phases; taps that are zero are left out.
        for (int j = 0; j < taps; ++j)
        {
            const auto m = j - (taps - 1) / 2.0;
            const auto x = m * pi / factor;
            const auto c = (std::abs (m) > 1.0e-6 ? std::sin (x) / x : 1.0) * 0.5 * (1.0 - std::cos (2.0 * pi * j / (taps - 1)));

            if (std::abs (c) > 1.0e-6)
            {
                const auto delay = (size_t) (j / factor);
                dense[(size_t) (j % factor)][historyLength - delay] = c;
                ++tapCounts[(size_t) (j % factor)];
            }
        }

        for (size_t phase = 0; phase < dense.size(); ++phase)
        {
            double sum = 0.0;
            for (const auto c : dense[phase])
                sum += std::abs (c);

            if (tapCounts[phase] == 1 && sum == 1.0)
                continue;

            gainBound = std::max (gainBound, sum);
            phases.push_back (dense[phase]);
        }
    }

    for (auto& history : histories)
        history.assign (historyLength, 0.0);
}

void TruePeakMeter::add (const double* const* channels, int numSamples)
{
    for (size_t channel = 0; channel < histories.size(); ++channel)
        addChannel ((int) channel, channels[channel], numSamples);
}

void TruePeakMeter::addChannel (int channel, const double* samples, int numSamples)
{
    auto& peak = peaks[(size_t) channel];
    auto& history = histories[(size_t) channel];

    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    if (phases.empty())
        return;

    // The earlier samples, then this block's: output n uses history[n .. n + historyLength].
    history.insert (history.end(), samples, samples + numSamples);

    for (size_t first = 0; first < (size_t) numSamples; first += stretch)
    {
        const auto last = std::min ((size_t) numSamples, first + stretch);
        double largest = 0.0;

        for (auto i = first; i < last + historyLength; ++i)
            largest = std::max (largest, std::abs (history[i]));

        // Rounding in the sums cannot lift an output by a part in a million.
        if (largest * gainBound * (1.0 + 1.0e-6) > peak)
            interpolate (history, first, last, peak);
    }

    history.erase (history.begin(), history.end() - (std::ptrdiff_t) historyLength);
}

void TruePeakMeter::interpolate (std::vector<double>& history, size_t first, size_t last, double& peak) const
{
    const auto length = historyLength + 1;

    for (auto n = first; n < last; ++n)
    {
        const auto* window = history.data() + n;

        for (const auto& phase : phases)
        {
            // Four sums side by side: the additions need not wait for one another.
            double sums[4] {};
            size_t k = 0;

            for (; k + 4 <= length; k += 4)
                for (size_t lane = 0; lane < 4; ++lane)
                    sums[lane] += phase[k + lane] * window[k + lane];

            for (; k < length; ++k)
                sums[0] += phase[k] * window[k];

            peak = std::max (peak, std::abs ((sums[0] + sums[1]) + (sums[2] + sums[3])));
        }
    }
}

} // namespace olvar::render
