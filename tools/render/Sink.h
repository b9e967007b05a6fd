// olvar-render's output side: the rendered audio written to its file, at the file's depth, under
// a temporary name until the render is complete.
#pragma once

#include "AudioFormats.h"
#include "PendingFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace olvar::render
{

// Writes samples through a JUCE writer, quantising to the file's bit depth itself: JUCE's
// float conversion scales by 0x7fffffff and then drops the low bits, which moves some samples
// by one step.
class Sink
{
public:
    Sink (std::unique_ptr<juce::AudioFormatWriter> writerToUse, int channels);

    // Writes the samples, each replaced by the value the file holds for it, so what is
    // measured afterwards is what was written.
    void write (juce::AudioBuffer<double>& samples, int numSamples);

    // Closes the file, completing its header.
    void finish() { writer.reset(); }

    int64_t getClippedSamples() const { return clippedSamples; }

private:
    // A sample's stored bits, left-aligned in an int as JUCE's writers take them; the sample
    // becomes the value the file holds for it. An integer sample beyond full scale is clipped
    // and counted.
    static int storeFloat (double& value);
    int storeInteger (double& value, double steps, int shift);

    std::unique_ptr<juce::AudioFormatWriter> writer;
    int numChannels;
    std::vector<std::vector<int>> scratch;
    juce::Array<const int*> pointers;
    int64_t clippedSamples = 0;
};

// The rendered audio's file in the input's format, at the input's depth or, where the format
// cannot write that depth, at the deepest it can (JUCE 7.0.5 writes 32-bit WAV only as float,
// and AIFF only at 8, 16 and 24 bits). It is written under a temporary name beside its target
// and takes the target's name only when committed.
class AudioOutput
{
public:
    AudioOutput (const juce::File& target, juce::AudioFormat& format, const FileDetails& inputDetails,
                 const juce::StringPairArray& metadata, double sampleRate, int channels);

    // The depth the file is written at.
    const FileDetails& getWritten() const { return written; }

    // Where a pass writes its samples: the file as opened, or started afresh when an earlier pass
    // wrote to it.
    Sink& startPass();

    // Completes the file; then commit gives it the target's name.
    void finish() { sink->finish(); }
    bool commit (juce::String& error) { return pending.commit (error); }

private:
    std::unique_ptr<Sink> openSink();

    PendingFile pending;
    juce::AudioFormat& format;
    FileDetails inputDetails, written;
    juce::StringPairArray metadata;
    double sampleRate;
    int channels;
    std::unique_ptr<Sink> sink;
    bool passStarted = false;
};

} // namespace olvar::render
