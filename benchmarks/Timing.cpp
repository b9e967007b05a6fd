/*
 * Builds the test signals and times processing callbacks on them. Each BlockLoop keeps its own
 * copy of a signal in its sample type and, on each run, feeds a fresh working copy block by block
 * to its callback between two clock readings. timeInRounds runs a set of such loops and keeps
 * their times per round, and quantile picks a summary value out of a list of numbers such as
 * these.
 */
#include "Timing.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <random>

namespace olvarbench
{
const std::vector<double>& testSignal (TestSignal kind, int channel, int numFrames)
{
    // Kept for the life of the program, one vector per kind and channel. A request for another
    // length refills the vector, so a reference from an earlier call then shows the new contents.
    static std::vector<double> channels[2][2];
    auto& signal = channels[kind == TestSignal::music ? 0 : 1][channel & 1];

    if ((int) signal.size() == numFrames)
        return signal;

    std::mt19937 random (channel == 0 ? 11u : 23u);
    std::uniform_real_distribution<double> white (-1.0, 1.0);
    signal.assign ((size_t) numFrames, 0.0);

    if (kind == TestSignal::impulseIntoNearSilence)
    {
        // Uniform noise of this width has an rms of -150 dBFS.
        const double width = 3.1622776601683795e-8 * 1.7320508075688772;

        for (auto& sample : signal)
            sample = width * white (random);

        signal[0] = channel == 0 ? 0.5 : -0.5;
        return signal;
    }

    double pink = 0.0;
    const double twoPi = 6.283185307179586;

    for (int i = 0; i < numFrames; ++i)
    {
        // A one-pole low-pass: the weights add up to 1, so pink stays within -1 to 1 like its
        // input.
        pink = 0.97 * pink + 0.03 * white (random);
        const double t = i / 48000.0;
        signal[(size_t) i] = 0.25 * std::sin (twoPi * (55.0 + 5.0 * channel) * t)
                           + 0.1 * std::sin (twoPi * 6500.0 * t)
                           + 0.8 * pink + 0.05 * white (random);
    }

    return signal;
}

namespace
{
template <typename Sample>
class BlockLoop final : public TimedLoop
{
public:
    // The run is rounded down to whole blocks, as the callback is given blockSize frames each
    // time: 1000 frames in blocks of 512 become 512.
    BlockLoop (int blockSizeToUse, int framesPerRun, TestSignal signal, BlockProcess<Sample> processToUse)
        : blockSize (blockSizeToUse),
          numFrames (framesPerRun - framesPerRun % blockSizeToUse),
          process (std::move (processToUse))
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& samples = testSignal (signal, channel, numFrames);
            source[channel].assign (samples.begin(), samples.end());
            work[channel].resize ((size_t) numFrames);
        }
    }

    double timeOneRun() override
    {
        work[0] = source[0];
        work[1] = source[1];
        Sample* left = work[0].data();
        Sample* right = work[1].data();

        const auto start = std::chrono::steady_clock::now();

        // blockIndex is not reset between runs, so the callback sees one count rising across all
        // of them.
        for (int offset = 0; offset < numFrames; offset += blockSize)
            process (left + offset, right + offset, blockSize, blockIndex++);

        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double, std::nano> (end - start).count() / numFrames;
    }

private:
    const int blockSize, numFrames;
    BlockProcess<Sample> process;
    std::vector<Sample> source[2], work[2];
    long blockIndex = 0;
};
} // namespace

template <typename Sample>
std::unique_ptr<TimedLoop> makeBlockLoop (int blockSize, int framesPerRun, TestSignal signal, BlockProcess<Sample> process)
{
    return std::make_unique<BlockLoop<Sample>> (blockSize, framesPerRun, signal, std::move (process));
}

// The template's body is in this source file, so other files can link only to the sample types
// instantiated here.
template std::unique_ptr<TimedLoop> makeBlockLoop<float> (int, int, TestSignal, BlockProcess<float>);
template std::unique_ptr<TimedLoop> makeBlockLoop<double> (int, int, TestSignal, BlockProcess<double>);

std::vector<std::vector<double>> timeInRounds (const std::vector<TimedLoop*>& loops, const TimingOptions& options)
{
    std::vector<std::vector<double>> perRound (loops.size());
    std::vector<size_t> order (loops.size());
    std::iota (order.begin(), order.end(), size_t { 0 });
    std::mt19937 random (options.shuffleSeed);

    for (int round = 0; round < options.warmUpRounds + options.rounds; ++round)
    {
        std::shuffle (order.begin(), order.end(), random);

        for (const auto index : order)
        {
            const auto nsPerFrame = loops[index]->timeOneRun();

            // Warm-up rounds are shuffled and run like the rest; only their times are not stored.
            if (round >= options.warmUpRounds)
                perRound[index].push_back (nsPerFrame);
        }
    }

    return perRound;
}

double quantile (std::vector<double> values, double q)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    // For four values and q = 0.5 the position is 1.5, halfway between the second and third. At q
    // = 1 above is held at the last value.
    const auto position = q * (double) (values.size() - 1);
    const auto below = (size_t) std::floor (position);
    const auto above = std::min (below + 1, values.size() - 1);
    return values[below] + (position - (double) below) * (values[above] - values[below]);
}
} // namespace olvarbench
