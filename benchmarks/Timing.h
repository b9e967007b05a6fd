#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace olvarbench
{
struct TimingOptions
{
    int framesPerRun = 12288; // a multiple of both block sizes; fits the core's cache in double
    int warmUpRounds = 20;
    int rounds = 301;
    unsigned shuffleSeed = 1;
};

// One entry's work: each run processes the shared stereo test signal in consecutive blocks, in
// place. The input is copied into the working buffers before each run, outside the timed part,
// so every entry pays only for itself.
class TimedLoop
{
public:
    virtual ~TimedLoop() = default;

    // One run; returns its time in ns per stereo frame.
    virtual double timeOneRun() = 0;
};

// What the timed loops process: music-like material, or an impulse at the start of each run
// followed by noise at -150 dBFS (a tail dying away in blocks that are never silent).
enum class TestSignal
{
    music,
    impulseIntoNearSilence
};

template <typename Sample>
using BlockProcess = std::function<void (Sample* left, Sample* right, int numFrames, long blockIndex)>;

template <typename Sample>
std::unique_ptr<TimedLoop> makeBlockLoop (int blockSize, int framesPerRun, TestSignal signal, BlockProcess<Sample> process);

// Times the loops in interleaved rounds: each round runs every loop once, in an order shuffled
// anew for each round, so a busy moment of the machine falls on one round of every entry rather
// than on all runs of one. Returns, for each loop, its ns per frame in each kept round (warm-up
// rounds are dropped); index r is the same round for every loop.
std::vector<std::vector<double>> timeInRounds (const std::vector<TimedLoop*>& loops, const TimingOptions& options);

// The value at fraction q (0..1) of the way through the sorted values, interpolated.
double quantile (std::vector<double> values, double q);

// The shared test material of each kind; music: pink-ish noise plus a few partials, peaking near 0.5.
const std::vector<double>& testSignal (TestSignal signal, int channel, int numFrames);
} // namespace olvarbench
