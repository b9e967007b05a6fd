// olvar-render's input side: where a render's samples come from (an input file or the built-in
// demo) and the format they are written back in.
#pragma once

#include "AudioFormats.h"
#include "Options.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace olvar::render
{

// The samples, as doubles, which hold every 16-, 24- and 32-bit float sample exactly, so a flat
// render reproduces its input bit for bit.
class Source
{
public:
    virtual ~Source() = default;

    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;
    virtual int64_t getLength() const = 0;

    // The next numSamples, in order from the start; silence past the end.
    virtual void read (juce::AudioBuffer<double>& destination, int numSamples) = 0;

    // Back to the start, for another pass over the same samples.
    virtual void rewind() = 0;
};

// What one render reads, and the format its output is written in.
struct RenderInput
{
    std::unique_ptr<Source> source;
    juce::AudioFormat* format = nullptr; // the output's: the input's own, WAV for the demo
    FileDetails details;                 // the input's depth, which the output keeps where it can
    juce::StringPairArray metadata;
    juce::String name;                   // for messages: the input's full path, or "the demo"
    juce::String label;                  // for the report: the input's file name, or "demo"
};

// Opens the input file, or the demo at the options' rate and length when input is juce::File().
// A file cut short is rendered as far as it goes, after a warning passed to note.
RenderInput openRenderInput (const juce::File& input, const Options& options,
                             const std::function<void (const juce::String&)>& note);

} // namespace olvar::render
