// olvar-render's loudness meter against signals whose readings are known: the EBU test
// signals (Tech 3341 and 3342) and a few more, generated here.

#include "Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using olvar::render::LoudnessMeter;
using olvar::render::LoudnessReading;

namespace
{
// A stretch of sine, at its own level in each channel (minus infinity: silence).
struct Tone
{
    double seconds, frequency, leftDbfs, rightDbfs, phaseDegrees = 0.0;
};

constexpr auto none = -std::numeric_limits<double>::infinity();
constexpr auto pi = 3.14159265358979323846;

struct MeterCase
{
    const char* name;
    int channels;
    double sampleRate;
    std::vector<Tone> tones;
    double integratedLufs, rangeLu, samplePeakDbfs, truePeakDbtp; // NaN: not checked
    double tolerance;
};

void PrintTo (const MeterCase& c, std::ostream* os) { *os << c.name; }

constexpr auto unchecked = std::numeric_limits<double>::quiet_NaN();

std::vector<std::vector<double>> generate (const MeterCase& c)
{
    std::vector<std::vector<double>> channels ((size_t) c.channels);

    for (const auto& tone : c.tones)
    {
        const auto length = (size_t) std::llround (tone.seconds * c.sampleRate);
        const double levels[] { tone.leftDbfs, tone.rightDbfs };

        for (size_t channel = 0; channel < channels.size(); ++channel)
        {
            const auto amplitude = std::pow (10.0, levels[channel] / 20.0);

            for (size_t i = 0; i < length; ++i)
                channels[channel].push_back (amplitude * std::sin (2.0 * pi * tone.frequency * (double) i / c.sampleRate
                                                                   + tone.phaseDegrees * pi / 180.0));
        }
    }

    return channels;
}

// Fed in uneven blocks, as a render feeds it.
LoudnessReading measure (const MeterCase& c)
{
    const auto channels = generate (c);
    LoudnessMeter meter (c.channels, c.sampleRate);
    const int blockSizes[] { 1, 113, 4096, 509 };
    size_t position = 0;

    for (size_t block = 0; position < channels[0].size(); ++block)
    {
        const auto length = std::min ((size_t) blockSizes[block % 4], channels[0].size() - position);
        std::vector<const double*> pointers;

        for (const auto& channel : channels)
            pointers.push_back (channel.data() + position);

        meter.add (pointers.data(), (int) length);
        position += length;
    }

    return meter.getReading();
}

void expectLevel (double actual, double expected, double tolerance, const char* what)
{
    if (std::isnan (expected))
        return;

    if (std::isinf (expected))
        EXPECT_EQ (actual, expected) << what;
    else
        EXPECT_NEAR (actual, expected, tolerance) << what;
}
} // namespace

class RenderLoudnessMeter : public ::testing::TestWithParam<MeterCase>
{
};

TEST_P (RenderLoudnessMeter, ReadsKnownSignals)
{
    const auto& c = GetParam();
    const auto reading = measure (c);

    expectLevel (reading.integratedLufs, c.integratedLufs, c.tolerance, "integrated loudness");
    expectLevel (reading.rangeLu, c.rangeLu, c.tolerance, "loudness range");
    expectLevel (reading.samplePeakDbfs, c.samplePeakDbfs, c.tolerance, "sample peak");
    expectLevel (reading.truePeakDbtp, c.truePeakDbtp, c.tolerance, "true peak");
    EXPECT_EQ (reading.hasIntegrated(), std::isfinite (c.integratedLufs) || std::isnan (c.integratedLufs));
}

INSTANTIATE_TEST_SUITE_P (
    Signals, RenderLoudnessMeter,
    ::testing::Values (
        // Tech 3341 cases 1 and 2: 1 kHz in both channels reads its level in dBFS as LUFS.
        MeterCase { "StereoSineAtMinus23", 2, 48000.0, { { 20.0, 1000.0, -23.0, -23.0 } }, -23.0, 0.0, -23.0, -23.0, 0.1 },
        MeterCase { "StereoSineAtMinus33", 2, 48000.0, { { 20.0, 1000.0, -33.0, -33.0 } }, -33.0, 0.0, -33.0, -33.0, 0.1 },
        MeterCase { "At44100Hz", 2, 44100.0, { { 10.0, 1000.0, -23.0, -23.0 } }, -23.0, 0.0, unchecked, unchecked, 0.1 },
        MeterCase { "At96000Hz", 2, 96000.0, { { 10.0, 1000.0, -23.0, -23.0 } }, -23.0, 0.0, unchecked, unchecked, 0.1 },

        // One channel counts once: 3 dB below the same tone in both.
        MeterCase { "Mono", 1, 48000.0, { { 10.0, 1000.0, -23.0, none } }, -26.0, 0.0, -23.0, unchecked, 0.1 },
        MeterCase { "ChannelsApart", 2, 48000.0, { { 10.0, 1000.0, -23.0, -10.0 } }, -12.8, 0.0, -10.0, -10.0, 0.1 },
        MeterCase { "LeftOnly", 2, 48000.0, { { 10.0, 1000.0, -23.0, none } }, -26.0, 0.0, -23.0, unchecked, 0.1 },

        // Tech 3342 cases 1 to 3: the loudness range of two levels in turn is their difference.
        // Gated together both count, so the integrated loudness is their mean power.
        MeterCase { "RangeOfTen", 2, 48000.0, { { 20.0, 1000.0, -20.0, -20.0 }, { 20.0, 1000.0, -30.0, -30.0 } },
                    -22.6, 10.0, -20.0, unchecked, 0.1 },
        MeterCase { "RangeOfFive", 2, 48000.0, { { 20.0, 1000.0, -20.0, -20.0 }, { 20.0, 1000.0, -15.0, -15.0 } },
                    -16.8, 5.0, -15.0, unchecked, 0.1 },
        // Here the quiet half falls under the relative gate: the integrated reading is the loud half's.
        MeterCase { "RangeOfTwenty", 2, 48000.0, { { 20.0, 1000.0, -40.0, -40.0 }, { 20.0, 1000.0, -20.0, -20.0 } },
                    -20.0, 20.0, -20.0, unchecked, 0.1 },

        // A quarter of the rate at 45 degrees: every sample 3 dB under the wave's crest.
        MeterCase { "TruePeakBetweenSamples", 2, 48000.0, { { 5.0, 12000.0, -6.0, -6.0, 45.0 } },
                    unchecked, unchecked, -9.03, -6.0, 0.3 },

        // Nothing to read: silence, too short a stretch, or everything under the absolute gate.
        MeterCase { "Silence", 2, 48000.0, { { 5.0, 1000.0, none, none } }, none, 0.0, none, none, 0.0 },
        MeterCase { "TooShort", 2, 48000.0, { { 0.3, 1000.0, -23.0, -23.0 } }, none, 0.0, -23.0, unchecked, 0.1 },
        MeterCase { "UnderTheAbsoluteGate", 2, 48000.0, { { 10.0, 1000.0, -75.0, -75.0 } }, none, 0.0, -75.0, unchecked, 0.1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
