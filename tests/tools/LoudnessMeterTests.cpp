// olvar-render's loudness meter against signals whose readings are known: the EBU test
// signals (Tech 3341 and 3342) and a few more, generated here.

#include "Loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

//==============================================================================
// The true-peak meter against libebur128's own, which it replaces: the same figures, whatever
// the blocks, also where it skips stretches that cannot raise the peak.
#include "TruePeak.h"

#include <ebur128.h>

#include <random>

namespace
{
struct PeakCase
{
    const char* name;
    double sampleRate;
    int blockSize;
    std::function<double (int64_t frame, int channel)> signal;
    int64_t frames;
};

void PrintTo (const PeakCase& c, std::ostream* os) { *os << c.name; }

double libebur128TruePeak (const PeakCase& c, const std::vector<std::vector<double>>& audio)
{
    auto* state = ebur128_init (2, (unsigned long) c.sampleRate, EBUR128_MODE_TRUE_PEAK);
    std::vector<double> interleaved;

    for (int64_t i = 0; i < c.frames; ++i)
        for (const auto& channel : audio)
            interleaved.push_back (channel[(size_t) i]);

    EXPECT_EQ (ebur128_add_frames_double (state, interleaved.data(), (size_t) c.frames), EBUR128_SUCCESS);
    double peak = 0.0;

    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double channelPeak = 0.0;
        EXPECT_EQ (ebur128_true_peak (state, channel, &channelPeak), EBUR128_SUCCESS);
        peak = std::max (peak, channelPeak);
    }

    ebur128_destroy (&state);
    return peak;
}

double noise (int64_t frame, int channel)
{
    return std::sin ((double) frame * 12.9898 + channel * 78.233) * 0.4;
}

// A quarter of the sample rate, 45 degrees off the samples: its peaks fall between them.
double betweenSamples (int64_t frame, int) { return 0.5 * std::sin (pi * ((double) frame / 2.0 + 0.25)); }

class TruePeakAgreement : public ::testing::TestWithParam<PeakCase> {};
} // namespace

TEST_P (TruePeakAgreement, SameFiguresAsLibebur128)
{
    const auto& c = GetParam();
    std::vector<std::vector<double>> audio (2, std::vector<double> ((size_t) c.frames));

    for (int channel = 0; channel < 2; ++channel)
        for (int64_t i = 0; i < c.frames; ++i)
            audio[(size_t) channel][(size_t) i] = c.signal (i, channel);

    olvar::render::TruePeakMeter meter (2, c.sampleRate);

    for (int64_t start = 0; start < c.frames; start += c.blockSize)
    {
        const double* block[] { audio[0].data() + start, audio[1].data() + start };
        meter.add (block, (int) std::min<int64_t> (c.blockSize, c.frames - start));
    }

    const auto ours = std::max (meter.getPeak (0), meter.getPeak (1));
    const auto theirs = libebur128TruePeak (c, audio);
    EXPECT_NEAR (20.0 * std::log10 (ours), 20.0 * std::log10 (theirs), 0.001) << ours << " against " << theirs;
}

INSTANTIATE_TEST_SUITE_P (
    Cases, TruePeakAgreement,
    ::testing::Values (
        PeakCase { "NoiseAt48kInBlocksOf512", 48000.0, 512, noise, 48000 },
        PeakCase { "NoiseAt44k1SampleBySample", 44100.0, 1, noise, 20000 },
        PeakCase { "PeaksBetweenSamplesAt48k", 48000.0, 333, betweenSamples, 10000 },
        PeakCase { "PeaksBetweenSamplesAt96k", 96000.0, 4096, betweenSamples, 10000 },
        PeakCase { "SamplesAloneAt192k", 192000.0, 100, betweenSamples, 10000 },
        // Skipped stretches: quiet until a loud burst late on, and loud first then quiet.
        PeakCase { "BurstAfterQuiet", 48000.0, 64, [] (int64_t i, int ch) { return i > 30000 && i < 30040 ? betweenSamples (i, ch) : 0.01 * noise (i, ch); }, 48000 },
        PeakCase { "QuietAfterBurst", 48000.0, 64, [] (int64_t i, int ch) { return i < 40 ? 0.1 * noise (i, ch) : noise (i, ch) * 0.2; }, 48000 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
