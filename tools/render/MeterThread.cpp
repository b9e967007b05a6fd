// olvar-render's loudness meter on a thread of its own.
#include "MeterThread.h"

#include <algorithm>

namespace olvar::render
{
namespace
{
constexpr size_t chunkCount = 8;
constexpr int chunkFrames = 8192;
} // namespace

LoudnessMeterThread::LoudnessMeterThread (int channelsToMeasure, double sampleRate)
    : meter (channelsToMeasure, sampleRate), numChannels (channelsToMeasure),
      chunks (chunkCount, Chunk { std::vector<std::vector<double>> ((size_t) channelsToMeasure, std::vector<double> (chunkFrames)), 0 })
{
    // Started in the body, when every member it uses has been built; if the meter's constructor
    // throws, there is no thread to join.
    thread = std::thread ([this] { measure(); });
}

LoudnessMeterThread::~LoudnessMeterThread()
{
    {
        // Setting the flag under the lock keeps the change from falling between the thread's test
        // of it and its sleep, which would leave join waiting for ever.
        const std::scoped_lock locked (lock);
        finished = true;
    }

    changed.notify_all();
    thread.join();
}

void LoudnessMeterThread::add (const double* const* channels, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        auto& chunk = waitForFreeChunk();
        // A block may span chunks: 10000 samples into an empty chunk go as 8192, which are
        // published, and then 1808 into the next.
        const auto length = std::min (numSamples - done, chunkFrames - chunk.length);

        for (int channel = 0; channel < numChannels; ++channel)
            std::copy (channels[channel] + done, channels[channel] + done + length,
                       chunk.channels[(size_t) channel].data() + chunk.length);

        chunk.length += length;
        done += length;

        if (chunk.length == chunkFrames)
            publish();
    }
}

// The chunk to fill, once the thread has measured what it held before.
LoudnessMeterThread::Chunk& LoudnessMeterThread::waitForFreeChunk()
{
    std::unique_lock locked (lock);
    changed.wait (locked, [this] { return published - measured < chunks.size(); });
    // The reference is used after the lock is gone. That works because measure touches only chunks
    // already published, and this one is not until publish counts it.
    return chunks[published % chunks.size()];
}

void LoudnessMeterThread::publish()
{
    {
        const std::scoped_lock locked (lock);
        ++published;
    }

    changed.notify_all();
}

LoudnessReading LoudnessMeterThread::getReading()
{
    // A partly filled chunk is handed over too, or its audio would be missing from the reading.
    // Waiting first matters: the slot's length may still be in use by the thread.
    if (waitForFreeChunk().length > 0)
        publish();

    std::unique_lock locked (lock);
    changed.wait (locked, [this] { return measured == published; });

    if (failure != nullptr)
        std::rethrow_exception (failure);

    return meter.getReading();
}

void LoudnessMeterThread::measure()
{
    std::vector<const double*> pointers ((size_t) numChannels);

    for (;;)
    {
        std::unique_lock locked (lock);
        changed.wait (locked, [this] { return measured < published || finished; });

        if (measured == published)
            return;

        auto& chunk = chunks[measured % chunks.size()];
        locked.unlock();

        for (size_t channel = 0; channel < pointers.size(); ++channel)
            pointers[channel] = chunk.channels[channel].data();

        std::exception_ptr thrown;

        try
        {
            // After a failure the remaining chunks are still counted off, unmeasured, so add never
            // waits for a slot that would not come free.
            if (failure == nullptr)
                meter.add (pointers.data(), chunk.length);
        }
        catch (...)
        {
            thrown = std::current_exception();
        }

        // Emptied before measured goes up, because from then on the filling thread may take this
        // chunk.
        chunk.length = 0;

        locked.lock();

        if (thrown != nullptr)
            failure = thrown;

        ++measured;
        locked.unlock();
        changed.notify_all();
    }
}

} // namespace olvar::render
