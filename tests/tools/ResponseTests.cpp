// The response olvar-render plots and tabulates, from the impulse response it measures (one
// block of a fresh engine), against the analytic response of the engine's own coefficients.

#include "CDSP.h"
#include "Response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <vector>

namespace
{
struct ResponseCase
{
    // main is a 0 to 1 position, not the readout: 0.25 prints as 200 * 0.25 - 100 = -50, and 0.5
    // would print as 0.
    double rate, main, pitch;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ResponseCase; without it a failing case prints as raw bytes.
void PrintTo (const ResponseCase& c, std::ostream* os)
{
    *os << c.rate << " Hz, readout " << std::lround (200.0 * c.main - 100.0) << ", pitch " << c.pitch;
}

// |H| in dB of the bands that run, from the coefficients the engine designed.
double analyticGainDb (const CDSP& dsp, double frequency, double rate)
{
    // Indexed by s alongside the coefficient arrays, so the order here must match the engine's
    // band order.
    const double gains[CDSP::numBands] = { dsp.gain20, dsp.gain128.load(), dsp.gain8k.load(), dsp.gain68, dsp.gain6k };
    // z^-1 on the unit circle at this frequency; the biquads below are evaluated in powers of it,
    // with a0 taken as 1.
    const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency / rate);
    const auto z2 = z1 * z1;
    double db = 0.0;

    // Bands in series multiply their magnitudes, so their dB add. A band with zero gain or not
    // runnable counts as 0 dB. Only channel 0 is read, matching the left buffer the test measures.
    for (int s = 0; s < CDSP::numBands; ++s)
        if (gains[s] != 0.0 && dsp.bandRunnable[0][s])
            db += 20.0 * std::log10 (std::abs (dsp.b0[0][s] + dsp.b1[0][s] * z1 + dsp.b2[0][s] * z2)
                                     / std::abs (1.0 + dsp.a1[0][s] * z1 + dsp.a2[0][s] * z2));

    return db;
}

class ResponseAgainstCoefficients : public ::testing::TestWithParam<ResponseCase> {};

TEST_P (ResponseAgainstCoefficients, PlottedAndTabulatedGainsAreTheFiltersOwn)
{
    const auto rate = GetParam().rate, main = GetParam().main, pitch = GetParam().pitch;
    const auto length = olvar::render::impulseResponseLength (rate);

    CDSP dsp;
    dsp.reset();
    std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
    left[0] = right[0] = 1.0f;
    // Works in place: left goes in as a unit impulse and comes out as the impulse response. This
    // has to run before analyticGainDb, which reads the state the block leaves in dsp.
    dsp.processBlock (left.data(), right.data(), length, rate, [&] (double& m, double& p) { m = main; p = pitch; }, false, false);

    const olvar::render::MagnitudeResponse response (left, rate);
    double worst = 0.0, worstAt = 0.0;

    for (int i = 0; i < 300; ++i)
    {
        // Logarithmic sweep from 20 Hz at i = 0 to 20 kHz at i = 299, about 2.3% per step, which
        // stays below Nyquist even at 44.1 kHz.
        const auto frequency = 20.0 * std::pow (1000.0, i / 299.0);
        const auto error = std::abs (response.gainDbAt (frequency) - analyticGainDb (dsp, frequency, rate));

        if (error > worst)
        {
            worst = error;
            worstAt = frequency;
        }
    }

    // Checked once after the sweep, so a failure names the worst frequency instead of reporting up
    // to 300 points.
    EXPECT_LT (worst, 0.05) << "at " << worstAt << " Hz";

    // The tabulated values are held to a tolerance ten times tighter than the plotted curve.
    for (const auto frequency : olvar::render::bandFrequencies)
        EXPECT_NEAR (response.exactGainDbAt (frequency), analyticGainDb (dsp, frequency, rate), 0.005) << frequency << " Hz";
}

// Each rate gets one main above 0.5 and one below; pitch leaves 0.5 in only two cases, 0.3 and
// 0.8.
INSTANTIATE_TEST_SUITE_P (BoostsAndCuts, ResponseAgainstCoefficients,
                          ::testing::Values (ResponseCase { 44100.0, 1.0, 0.5 }, ResponseCase { 44100.0, 0.25, 0.5 },
                                             ResponseCase { 48000.0, 0.75, 0.5 }, ResponseCase { 48000.0, 0.0, 0.3 },
                                             ResponseCase { 96000.0, 1.0, 0.5 }, ResponseCase { 96000.0, 0.25, 0.8 },
                                             ResponseCase { 192000.0, 1.0, 0.5 }, ResponseCase { 192000.0, 0.0, 0.5 },
                                             ResponseCase { 384000.0, 1.0, 0.5 }, ResponseCase { 384000.0, 0.25, 0.5 }));
} // namespace
