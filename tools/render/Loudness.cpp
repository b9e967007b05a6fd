// The only place that talks to libebur128, so each platform's build of it links the same way.

#include "Loudness.h"

#include "TruePeak.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace olvar::render
{
namespace
{
double decibels (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}

void check (int result, const char* what)
{
    if (result != EBUR128_SUCCESS)
        throw std::runtime_error (std::string ("the loudness meter failed to ") + what);
}
} // namespace

bool LoudnessReading::hasIntegrated() const
{
    return std::isfinite (integratedLufs);
}

// libebur128 for the loudness and the sample peak; its true peak, which took most of a render's
// time, from a meter of our own that gives the same figures.
struct LoudnessMeter::State
{
    State (int channels, double sampleRate) : truePeak (channels, sampleRate) {}
    ~State() { ebur128_destroy (&meter); }

    ebur128_state* meter = nullptr;
    TruePeakMeter truePeak;
};

LoudnessMeter::LoudnessMeter (int channels, double sampleRate)
    : state (std::make_unique<State> (channels, sampleRate)), numChannels (channels)
{
    constexpr int modes = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK;
    state->meter = ebur128_init ((unsigned int) channels, (unsigned long) std::lround (sampleRate), modes);

    if (state->meter == nullptr)
        throw std::runtime_error ("cannot measure loudness of " + std::to_string (channels) + " channels at "
                                  + std::to_string (std::lround (sampleRate)) + " Hz");
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const double* const* channels, int numSamples)
{
    if (numSamples <= 0)
        return;

    interleaved.resize ((size_t) numSamples * (size_t) numChannels);

    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) i * (size_t) numChannels + (size_t) channel] = channels[channel][i];

    check (ebur128_add_frames_double (state->meter, interleaved.data(), (size_t) numSamples), "take audio");
    state->truePeak.add (channels, numSamples);
}

LoudnessReading LoudnessMeter::getReading() const
{
    double integrated = 0.0, range = 0.0;
    check (ebur128_loudness_global (state->meter, &integrated), "read the integrated loudness");
    check (ebur128_loudness_range (state->meter, &range), "read the loudness range");

    double samplePeak = 0.0, truePeak = 0.0;

    for (int channel = 0; channel < numChannels; ++channel)
    {
        double sample = 0.0;
        check (ebur128_sample_peak (state->meter, (unsigned int) channel, &sample), "read a sample peak");
        samplePeak = std::max (samplePeak, sample);
        truePeak = std::max (truePeak, state->truePeak.getPeak (channel));
    }

    // libebur128 gives -HUGE_VAL when no block passes the gates.
    return { std::isfinite (integrated) ? integrated : -std::numeric_limits<double>::infinity(), range,
             decibels (samplePeak), decibels (truePeak) };
}

} // namespace olvar::render
