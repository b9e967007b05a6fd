// How hosts cut audio into calls, and the material whose sound must not depend on it: the table
// of call lengths and the fixtures that the processor's tests and olvar-validate share.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace olvar::calls
{

// Calls of one length, or of seeded random lengths between shortest and longest.
struct CallPattern
{
    const char* name;
    int shortest, longest;
};

// 7, 31 and 32 happened to sound as 512 does when one quiet sample reset the filters.
inline const std::vector<CallPattern> patterns {
    { "1", 1, 1 },
    { "7", 7, 7 },
    { "31", 31, 31 },
    { "32", 32, 32 },
    { "512", 512, 512 },
    { "random 1..16", 1, 16 },
    { "random 1..64", 1, 64 },
    { "random 1..1024", 1, 1024 },
};

inline const CallPattern reference { "512", 512, 512 };

// The lengths of the calls that cover `frames` frames; the last one is cut to fit.
inline std::vector<int> callLengths (const CallPattern& pattern, int frames, unsigned seed = 32)
{
    std::mt19937 random (seed);
    std::uniform_int_distribution<int> length (pattern.shortest, pattern.longest);
    std::vector<int> lengths;

    for (int start = 0; start < frames;)
    {
        lengths.push_back (std::min (length (random), frames - start));
        start += lengths.back();
    }

    return lengths;
}

using Channels = std::vector<std::vector<float>>;

constexpr double fixtureRate = 48000.0;
constexpr double pi = 3.141592653589793;

inline float toSixteenBit (double value)
{
    return (float) (std::round (value * 32768.0) / 32768.0);
}

// A quiet 16-bit recording of tones at 100 Hz and 1 kHz (peak about -50 dBFS at scale 1): many
// samples are exactly zero in both channels (the second is the first upside down). With drop-outs,
// two runs of 20 and 31 zero frames stay just short of a silence worth clearing.
inline Channels quietSixteenBit (int frames, double scale = 1.0, bool dropOuts = true)
{
    Channels signal (2, std::vector<float> ((size_t) frames));

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / fixtureRate;
        const auto value = scale * (0.002 * std::sin (2.0 * pi * 100.0 * t) + 0.001 * std::sin (2.0 * pi * 1000.0 * t));
        const auto dropOut = dropOuts && ((i >= frames / 3 && i < frames / 3 + 20) || (i >= 2 * frames / 3 && i < 2 * frames / 3 + 31));
        signal[0][(size_t) i] = dropOut ? 0.0f : toSixteenBit (value);
        signal[1][(size_t) i] = dropOut ? 0.0f : toSixteenBit (-value);
    }

    return signal;
}

// Loud music-like material: partials and noise, different in each channel, never zero.
inline Channels loud (int frames, unsigned seed = 3)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<double> noise (0.01, 0.2);
    Channels signal (2, std::vector<float> ((size_t) frames));

    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / fixtureRate;
            signal[c][(size_t) i] = (float) (0.3 * std::sin (2.0 * pi * (70.0 + 13.0 * (double) c) * t)
                                             + 0.2 * std::sin (2.0 * pi * 7000.0 * t) + noise (random));
        }

    return signal;
}

// Tones that stop for a real digital silence of silenceLength frames at silenceStart.
inline Channels tonesAroundSilence (int frames, int silenceStart, int silenceLength)
{
    Channels signal (2, std::vector<float> ((size_t) frames));

    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const auto t = i / fixtureRate;
            const auto silent = i >= silenceStart && i < silenceStart + silenceLength;
            signal[c][(size_t) i] = silent ? 0.0f : (float) (0.3 * std::sin (2.0 * pi * 68.0 * t) + 0.1 * std::sin (2.0 * pi * (6000.0 + 500.0 * (double) c) * t));
        }

    return signal;
}

// How much of a signal's energy lies further than `halfWidth` Hz from both tones (Hann window;
// each tone's band measured bin by bin), in dB of the whole: clicks and steps land there, a
// slow change of the tones' level does not.
inline double energyOutsideTonesDb (const std::vector<float>& signal, double rate, double tone1, double tone2,
                                    double halfWidth = 20.0)
{
    const auto n = signal.size();
    std::vector<double> windowed (n);
    double total = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n);
        windowed[i] = w * (double) signal[i];
        total += windowed[i] * windowed[i];
    }

    const auto binWidth = rate / (double) n;
    double inBands = 0.0;

    for (const auto tone : { tone1, tone2 })
        for (auto bin = (long) std::ceil ((tone - halfWidth) / binWidth); bin * binWidth <= tone + halfWidth; ++bin)
        {
            // Goertzel's recurrence for one bin; positive and negative frequencies alike.
            const auto coefficient = 2.0 * std::cos (2.0 * pi * (double) bin / (double) n);
            double s1 = 0.0, s2 = 0.0;

            for (const auto x : windowed)
            {
                const auto s = x + coefficient * s1 - s2;
                s2 = s1;
                s1 = s;
            }

            inBands += 2.0 * (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / (double) n;
        }

    return 10.0 * std::log10 (std::max (total - inBands, 1.0e-300) / total);
}

} // namespace olvar::calls
