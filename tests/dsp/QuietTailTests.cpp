// Quiet passages. After the music stops, in blocks that never become quite silent, the output
// dies away instead of settling into a limit cycle; quiet noise comes out at the level of the
// ideal linear equaliser; digital silence stays exact zeros; the state never goes subnormal.
// Loud signals keep the arithmetic of a flush inside each section's recursion, bit for bit.

#include "CDSP.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr double minus150dBFS = 3.1622776601683795e-8;
    constexpr double twoPi = 6.283185307179586;

    bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

    bool isZeroOrNormal (double v)
    {
        return v == 0.0 || (std::fabs (v) >= DBL_MIN && std::fabs (v) <= DBL_MAX);
    }

    bool stateIsClean (const CDSP& dsp)
    {
        for (int c = 0; c < CDSP::numChannels; ++c)
            for (int s = 0; s < CDSP::numBands; ++s)
                if (! isZeroOrNormal (dsp.x1[c][s]) || ! isZeroOrNormal (dsp.x2[c][s])
                    || ! isZeroOrNormal (dsp.y1[c][s]) || ! isZeroOrNormal (dsp.y2[c][s]))
                    return false;
        return true;
    }

    std::string settingText (double rate, double main, double pitch)
    {
        return std::to_string ((int) rate) + " Hz, readout " + std::to_string ((int) std::lround (200.0 * main - 100.0))
             + ", pitch " + std::to_string (pitch);
    }

    // One channel of the cascade with the engine's coefficients, section by section.
    class ReferenceCascade
    {
    public:
        enum class Flush
        {
            none,          // the ideal linear equaliser: no bias, no flush
            insideTheLoop  // outputs below the flush level stored and passed on as zero
        };

        ReferenceCascade (const CDSP& dsp, Flush flushRule) : flush (flushRule)
        {
            const double gains[CDSP::numBands] = { dsp.gain20, dsp.gain128.load(), dsp.gain8k.load(), dsp.gain68, dsp.gain6k };

            for (int s = 0; s < CDSP::numBands; ++s)
                if (gains[s] != 0.0 && dsp.bandRunnable[0][s])
                    sections.push_back ({ dsp.b0[0][s], dsp.b1[0][s], dsp.b2[0][s], dsp.a1[0][s], dsp.a2[0][s] });
        }

        double process (double x)
        {
            for (auto& s : sections)
            {
                double y = (s.b2 * s.x2 + (s.b0 * x + s.b1 * s.x1)) - s.a1 * s.y1 - s.a2 * s.y2;

                if (flush == Flush::insideTheLoop)
                {
                    y += bandDesign::sectionBias;

                    if (std::fabs (y) < bandDesign::flushLevel)
                    {
                        y = 0.0;
                        ++flushes;
                    }
                }

                s.x2 = s.x1;
                s.y2 = s.y1;
                s.x1 = x;
                s.y1 = y;
                x = y;
            }

            return x;
        }

        int flushes = 0;

    private:
        struct Section
        {
            double b0, b1, b2, a1, a2, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        };

        Flush flush;
        std::vector<Section> sections;
    };

    // A fresh engine whose coefficients are designed for the setting (one frame of silence).
    void prepare (CDSP& dsp, double rate, double main, double pitch)
    {
        dsp.reset();
        double l = 0.0, r = 0.0;
        dsp.DoProcess (0.0, 0.0, &l, &r, rate, main, pitch, false, false);
    }

    //==========================================================================
    TEST (QuietTails, LoudSignalsAreBitIdenticalToAFlushInsideTheLoop)
    {
        const double settings[][3] = { { 44100.0, 0.8, 0.3 }, { 48000.0, 1.0, 0.5 }, { 96000.0, 0.1, 0.5 }, { 192000.0, 0.0, 0.9 } };

        for (const auto& setting : settings)
        {
            const auto [rate, main, pitch] = setting;
            CDSP dsp;
            prepare (dsp, rate, main, pitch);
            ReferenceCascade left (dsp, ReferenceCascade::Flush::insideTheLoop), right = left;

            // Music-like: two tones and noise, well above the flush level everywhere.
            std::mt19937 rng (7);
            std::normal_distribution<double> noise (0.0, 0.1);
            double l = 0.0, r = 0.0;

            for (int i = 0; i < 20000; ++i)
            {
                const double t = (double) i / rate;
                const double inL = 0.3 * std::sin (twoPi * 110.0 * t) + noise (rng);
                const double inR = 0.3 * std::sin (twoPi * 7000.0 * t) + noise (rng);
                dsp.DoProcess (inL, inR, &l, &r, rate, main, pitch, false, false);

                const double refL = left.process (inL), refR = right.process (inR);
                ASSERT_EQ (left.flushes + right.flushes, 0) << "precondition: a loud signal; frame " << i;
                ASSERT_TRUE (sameBits (l, refL) && sameBits (r, refR)) << settingText (rate, main, pitch) << ", frame " << i;
            }
        }
    }

    //==========================================================================
    struct RateCase
    {
        double rate;
        bool doublePrecision;
    };

    void PrintTo (const RateCase& c, std::ostream* os)
    {
        *os << c.rate << " Hz, " << (c.doublePrecision ? "double" : "single");
    }

    class QuietTailsAtRate : public ::testing::TestWithParam<RateCase>
    {
    protected:
        static constexpr int blockSize = 4096;

        // Runs `seconds` of blocks through processBlock, in the case's precision; `fill` writes each
        // block's input, `check` sees each block's output. Every block is flagged as `silent` says.
        template <typename Fill, typename Check>
        void run (CDSP& dsp, double main, double pitch, double seconds, bool silent, Fill&& fill, Check&& check)
        {
            if (GetParam().doublePrecision)
                runIn<double> (dsp, main, pitch, seconds, silent, fill, check);
            else
                runIn<float> (dsp, main, pitch, seconds, silent, fill, check);
        }

    private:
        template <typename Sample, typename Fill, typename Check>
        void runIn (CDSP& dsp, double main, double pitch, double seconds, bool silent, Fill& fill, Check& check)
        {
            const double rate = GetParam().rate;
            const auto total = (long) (seconds * rate);
            std::vector<Sample> left (blockSize), right (blockSize);
            std::vector<double> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);

            for (long start = 0; start < total; start += blockSize)
            {
                const int n = (int) std::min<long> (blockSize, total - start);

                for (int i = 0; i < n; ++i)
                {
                    fill (start + i, inL[(size_t) i], inR[(size_t) i]);
                    left[(size_t) i] = (Sample) inL[(size_t) i];
                    right[(size_t) i] = (Sample) inR[(size_t) i];
                    inL[(size_t) i] = (double) left[(size_t) i]; // what the engine really gets
                    inR[(size_t) i] = (double) right[(size_t) i];
                }

                dsp.processBlock (left.data(), right.data(), n, rate,
                                  [main, pitch] (double& m, double& p) { m = main; p = pitch; }, silent, false);

                for (int i = 0; i < n; ++i)
                {
                    outL[(size_t) i] = (double) left[(size_t) i];
                    outR[(size_t) i] = (double) right[(size_t) i];
                }

                check (start, n, inL, inR, outL, outR);
            }
        }
    };

    // Readout -100 to +100 and the whole balance; just beside the middle the bands are gentle and
    // their poles closest to the unit circle.
    const double mains[] = { 0.0, 0.25, 0.45, 0.55, 0.75, 1.0 };
    const double pitches[] = { 0.0, 0.5, 1.0 };

    // An impulse, then nothing but never a silent block: the output falls below -150 dBFS within
    // 3 s and stays there (half a second more is watched), without a subnormal number in the
    // output or the state.
    TEST_P (QuietTailsAtRate, AnImpulseDiesAwayInBlocksThatAreNeverSilent)
    {
        const double rate = GetParam().rate;

        for (const auto main : mains)
            for (const auto pitch : pitches)
            {
                CDSP dsp;
                dsp.reset();
                double lateTail = 0.0;
                bool subnormalOut = false;

                run (dsp, main, pitch, 3.5, false,
                     [] (long frame, double& l, double& r) { l = frame == 0 ? 0.5 : 0.0; r = -l; },
                     [&] (long start, int n, auto&, auto&, const auto& outL, const auto& outR)
                     {
                         for (int i = 0; i < n; ++i)
                         {
                             subnormalOut |= ! isZeroOrNormal (outL[(size_t) i]) || ! isZeroOrNormal (outR[(size_t) i]);

                             if ((double) (start + i) >= 3.0 * rate)
                                 lateTail = std::max ({ lateTail, std::fabs (outL[(size_t) i]), std::fabs (outR[(size_t) i]) });
                         }
                     });

                EXPECT_LT (lateTail, minus150dBFS) << settingText (rate, main, pitch) << ": still ringing after 3 s";
                EXPECT_FALSE (subnormalOut) << settingText (rate, main, pitch);
                EXPECT_TRUE (stateIsClean (dsp)) << settingText (rate, main, pitch);
            }
    }

    // White noise at -140 dBFS after a loud burst comes out at the level of the same coefficients
    // run as an ideal linear cascade, at a boost and at a cut.
    TEST_P (QuietTailsAtRate, QuietNoiseComesOutAtTheLinearEqualisersLevel)
    {
        const double rate = GetParam().rate;

        for (const auto main : { 0.75, 0.25 })
            for (const auto pitch : { 0.5, 0.2 })
            {
                CDSP dsp;
                prepare (dsp, rate, main, pitch);
                ReferenceCascade idealL (dsp, ReferenceCascade::Flush::none), idealR = idealL;

                std::mt19937 rng (3);
                std::normal_distribution<double> loud (0.0, 0.3), quiet (0.0, 1.0e-7);
                const auto burst = (long) (0.5 * rate), measureFrom = (long) (1.5 * rate);
                double engineEnergy = 0.0, idealEnergy = 0.0;

                run (dsp, main, pitch, 3.0, false,
                     [&] (long frame, double& l, double& r)
                     {
                         l = frame < burst ? loud (rng) : quiet (rng);
                         r = frame < burst ? loud (rng) : quiet (rng);
                     },
                     [&] (long start, int n, const auto& inL, const auto& inR, const auto& outL, const auto& outR)
                     {
                         for (int i = 0; i < n; ++i)
                         {
                             const double wantL = idealL.process (inL[(size_t) i]), wantR = idealR.process (inR[(size_t) i]);

                             if (start + i >= measureFrom)
                             {
                                 engineEnergy += outL[(size_t) i] * outL[(size_t) i] + outR[(size_t) i] * outR[(size_t) i];
                                 idealEnergy += wantL * wantL + wantR * wantR;
                             }
                         }
                     });

                const double differenceDb = 10.0 * std::log10 (engineEnergy / idealEnergy);
                EXPECT_LT (std::fabs (differenceDb), 0.1) << settingText (rate, main, pitch);
            }
    }

    // Digital silence after music: every frame after the first of the silent run is exactly zero
    // for as long as the silence lasts, and the state stays clean.
    TEST_P (QuietTailsAtRate, DigitalSilenceStaysExactZeros)
    {
        const double rate = GetParam().rate;

        for (const auto main : { 0.0, 0.55, 1.0 })
        {
            CDSP dsp;
            dsp.reset();
            std::mt19937 rng (5);
            std::normal_distribution<double> music (0.0, 0.3);

            run (dsp, main, 0.5, 0.25, false, [&] (long, double& l, double& r) { l = music (rng); r = music (rng); },
                 [] (long, int, auto&, auto&, auto&, auto&) {});

            long nonZero = 0;
            run (dsp, main, 0.5, 3.0, true, [] (long, double& l, double& r) { l = r = 0.0; },
                 [&] (long start, int n, auto&, auto&, const auto& outL, const auto& outR)
                 {
                     for (int i = start == 0 ? 1 : 0; i < n; ++i)
                         nonZero += (sameBits (outL[(size_t) i], 0.0) ? 0 : 1) + (sameBits (outR[(size_t) i], 0.0) ? 0 : 1);
                 });

            EXPECT_EQ (nonZero, 0) << settingText (rate, main, 0.5);
            EXPECT_TRUE (stateIsClean (dsp)) << settingText (rate, main, 0.5);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Rates, QuietTailsAtRate,
                              ::testing::Values (RateCase { 44100.0, true }, RateCase { 44100.0, false },
                                                 RateCase { 48000.0, true }, RateCase { 48000.0, false },
                                                 RateCase { 96000.0, true }, RateCase { 96000.0, false },
                                                 RateCase { 192000.0, true }, RateCase { 192000.0, false },
                                                 RateCase { 384000.0, true }, RateCase { 384000.0, false }));
} // namespace
