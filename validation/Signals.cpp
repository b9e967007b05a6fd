// olvar-validate's signals and output checks.
#include "Signals.h"

#include "Random.h"
#include "Runner.h"

#include <cmath>
#include <limits>

namespace olvar::validate
{
namespace
{
// Gives one sample at time t in seconds. The musical signals also draw noise from the shared
// random engine, so their values depend on the seed and on every draw made before.
double sampleOf (Signal signal, int channel, double t, std::uniform_real_distribution<double>& noise)
{
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;

    switch (signal)
    {
        case Signal::music:
        case Signal::badNumbers:
        {
            // The 55 Hz beat restarts every quarter of a second and has decayed to exp (-7.5),
            // about 0.0006, just before the next. With the noise limited to 0.05, the sum stays
            // within 0.3 + 0.2 + 0.1 + 0.05 = 0.65.
            const auto beat = std::exp (-30.0 * std::fmod (t, 0.25));
            return 0.3 * std::sin (twoPi * 55.0 * t) * beat + 0.2 * std::sin (twoPi * (220.0 + 110.0 * channel) * t)
                 + 0.1 * std::sin (twoPi * 7000.0 * t) + noise (randomEngine());
        }
        case Signal::silence: return 0.0;
        // A 100 Hz square: at 48000 Hz, about 240 samples high, then 240 low.
        case Signal::square: return std::fmod (t * 100.0, 1.0) < 0.5 ? 1.0 : -1.0;
        case Signal::dc: return channel == 0 ? 1.0 : -0.5;
    }

    return 0.0;
}

// Five bursts spread over the first half; the second half shows whether it recovers.
template <typename Sample>
void addBadNumberBursts (std::vector<Sample>& samples, int channel)
{
    // The last entry is subnormal too, since min() is the smallest positive normal number.
    const Sample bad[] = { std::numeric_limits<Sample>::quiet_NaN(), std::numeric_limits<Sample>::infinity(),
                           -std::numeric_limits<Sample>::infinity(), std::numeric_limits<Sample>::denorm_min(),
                           (Sample) (std::numeric_limits<Sample>::min() / 3) };
    const auto length = (int) samples.size();

    for (int b = 0; b < 5; ++b)
    {
        // For 48000 samples the bursts start at 0, 4800, 9600, 14400 and 19200, one sample later
        // in the second channel. Each runs for 37 samples unless the halfway point cuts it short,
        // which keeps brief signals within bounds.
        const auto start = (b * length) / 10 + channel;
        // Every third sample is the burst's own bad value and the others rotate through all five,
        // so a full burst mixes them.
        for (int i = start; i < juce::jmin (length / 2, start + 37); ++i)
            samples[(size_t) i] = (i % 3 == 0) ? bad[b] : bad[(b + i) % 5];
    }
}
} // namespace

const char* signalName (Signal s)
{
    switch (s)
    {
        case Signal::music: return "music";
        case Signal::silence: return "silence";
        case Signal::square: return "full-scale square";
        case Signal::dc: return "DC";
        case Signal::badNumbers: return "NaN/inf/subnormal bursts";
    }

    return "?";
}

// The result has two channels whatever the signal, both empty for length 0. The first is filled
// before the second, so each gets noise of its own, and reordering the loops would change the
// signal for a given seed.
template <typename Sample>
std::vector<std::vector<Sample>> makeSignal (Signal signal, double rate, int length)
{
    std::vector<std::vector<Sample>> channels (2, std::vector<Sample> ((size_t) length));
    std::uniform_real_distribution<double> noise (-0.05, 0.05);

    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < length; ++i)
            channels[(size_t) c][(size_t) i] = (Sample) sampleOf (signal, c, (double) i / rate, noise);

        if (signal == Signal::badNumbers)
            addBadNumberBursts (channels[(size_t) c], c);
    }

    return channels;
}

// Keeps only the first problem: once one is set, further calls return without reading the buffer,
// and peak stops growing. The position is that of the buffer's first sample in the whole run, so
// index 10 at position 4096 is reported as 4106. The buffer must have at least the given number of
// channels.
template <typename Sample>
void OutputScan::scan (const juce::AudioBuffer<Sample>& buffer, int channels, int64_t position)
{
    for (int c = 0; c < channels && problem.empty(); ++c)
    {
        const auto* data = buffer.getReadPointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto v = data[i];
            // Classified in the sample's own type, because a subnormal float becomes a normal
            // number once converted to double. NaN needs this test as well, since comparing it
            // with bound is false. Zero passes.
            const auto kind = std::fpclassify (v);

            if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL || std::abs ((double) v) > bound)
            {
                problem = describe (kind == FP_NAN ? "NaN" : kind == FP_INFINITE ? "infinity" : kind == FP_SUBNORMAL ? "subnormal" : "unbounded value",
                                    " (", (double) v, ") in the output at sample ", position + i, ", channel ", c);
                return;
            }

            peak = std::max (peak, std::abs ((double) v));
        }
    }
}

// The template bodies are visible only in this source file, so the sample types used elsewhere
// have to be instantiated here; another type would fail to link.
template std::vector<std::vector<float>> makeSignal<float> (Signal, double, int);
template std::vector<std::vector<double>> makeSignal<double> (Signal, double, int);
template void OutputScan::scan<float> (const juce::AudioBuffer<float>&, int, int64_t);
template void OutputScan::scan<double> (const juce::AudioBuffer<double>&, int, int64_t);

} // namespace olvar::validate
