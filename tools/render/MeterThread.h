// olvar-render's loudness measurement beside the render: the meter on a thread of its own.
#pragma once

#include "Loudness.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace olvar::render
{

// A LoudnessMeter fed on a thread of its own, so that measuring costs the render little time:
// add copies the audio into one of a few fixed chunks (waiting while all are full), and the
// thread measures them in order. Memory stays the same however long the audio.
class LoudnessMeterThread
{
public:
    LoudnessMeterThread (int numChannels, double sampleRate);
    ~LoudnessMeterThread();

    LoudnessMeterThread (const LoudnessMeterThread&) = delete;
    LoudnessMeterThread& operator= (const LoudnessMeterThread&) = delete;

    // numSamples of each channel, full scale at +-1.
    void add (const double* const* channels, int numSamples);

    // Waits until everything added is measured; throws what the meter threw.
    LoudnessReading getReading();

private:
    struct Chunk
    {
        std::vector<std::vector<double>> channels;
        int length = 0;
    };

    Chunk& waitForFreeChunk();
    void publish();
    void measure();

    LoudnessMeter meter;
    const int numChannels;
    std::vector<Chunk> chunks;
    size_t published = 0, measured = 0; // chunk counts; chunk published % chunkCount is the one filling
    bool finished = false;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable changed;
    std::thread thread;
};

} // namespace olvar::render
