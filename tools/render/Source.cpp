// olvar-render's input side: an input file or the demo, read as doubles.
#include "Source.h"

#include "BitCast.h"
#include "DemoSignal.h"
#include "Failure.h"
#include "InputFile.h"

#include <cmath>
#include <vector>

namespace olvar::render
{
namespace
{
// Gives a render its samples as doubles, from either an input file or the generated demo.
// openRenderInput picks one and fills a RenderInput, whose Source is then read block after block.
// Both sources keep their own place, so reads follow on from one another and rewind is the way
// back to the first sample. A file's samples pass through an integer buffer before they become
// doubles, while the demo is generated straight into the destination.
class FileSource final : public Source
{
public:
    explicit FileSource (InputFile file)
        : reader (std::move (file.reader)), length (file.length) {}

    int getNumChannels() const override { return (int) reader->numChannels; }
    double getSampleRate() const override { return reader->sampleRate; }
    int64_t getLength() const override { return length; }

    void read (juce::AudioBuffer<double>& destination, int numSamples) override
    {
        const auto channels = getNumChannels();
        raw.resize ((size_t) channels);
        // Two pointers, so a file read here must have one or two channels.
        int* pointers[2] {};

        for (int channel = 0; channel < channels; ++channel)
        {
            raw[(size_t) channel].resize ((size_t) numSamples);
            pointers[channel] = raw[(size_t) channel].data();
        }

        // position still names the first sample of this block, as it moves on only after the
        // conversion below.
        if (! reader->read (pointers, channels, position, numSamples, false))
            fail ("cannot read the input file past sample " + juce::String (position));

        // The reader gives left-aligned 32-bit integers, or floats in the same storage.
        constexpr double integerScale = 1.0 / 2147483648.0;

        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* in = pointers[channel];
            auto* out = destination.getWritePointer (channel);

            // The same 32 bits mean different things by file type: 0x3f800000 in a float file is
            // 1.0, but scaled as an integer would come out near 0.496. A 16-bit sample of 16384
            // arrives as 16384 x 65536 = 1073741824 and becomes exactly 0.5, the scale being a
            // power of two.
            for (int i = 0; i < numSamples; ++i)
                out[i] = reader->usesFloatingPointData ? (double) bitCast<float> (in[i]) : in[i] * integerScale;
        }

        position += numSamples;
    }

    void rewind() override { position = 0; }

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    int64_t length;
    std::vector<std::vector<int>> raw;
    int64_t position = 0;
};

class DemoSource final : public Source
{
public:
    // The length is rounded to the nearest frame: 2.5 s at 48000 Hz gives 120000.
    DemoSource (double rate, double seconds)
        : sampleRate (rate), demo (rate, (int64_t) std::llround (seconds * rate)) {}

    int getNumChannels() const override { return DemoSignal::numChannels; }
    double getSampleRate() const override { return sampleRate; }
    int64_t getLength() const override { return demo.getLength(); }

    void read (juce::AudioBuffer<double>& destination, int numSamples) override
    {
        demo.generate (destination.getArrayOfWritePointers(), numSamples);
    }

    // Starts over by building a fresh signal with the same rate and length.
    void rewind() override { demo = DemoSignal (sampleRate, demo.getLength()); }

private:
    double sampleRate;
    DemoSignal demo;
};

// For the warning in openFile: 66150 frames at 44100 Hz read "66150 samples (1.50 s)".
juce::String lengthText (int64_t frames, double sampleRate)
{
    return juce::String (frames) + " samples (" + juce::String ((double) frames / sampleRate, 2) + " s)";
}

RenderInput openFile (const juce::File& input, const std::function<void (const juce::String&)>& note)
{
    auto opened = openInput (input);

    if (opened.isCutShort())
        note ("warning: " + input.getFullPathName() + " holds " + lengthText (opened.length, opened.reader->sampleRate)
              + " of audio, less than the " + lengthText (opened.reader->lengthInSamples, opened.reader->sampleRate)
              + " its header promises (the file was cut short); rendering what is there");

    RenderInput result;
    result.format = opened.format;
    result.details = { opened.format->getFormatName(), (int) opened.reader->bitsPerSample, opened.reader->usesFloatingPointData };
    result.metadata = opened.reader->metadataValues;
    result.name = input.getFullPathName();
    result.label = input.getFileName();
    // This comes last because it moves the reader out of opened: the depth and metadata above have
    // to be taken from it first.
    result.source = std::make_unique<FileSource> (std::move (opened));
    return result;
}

// The demo is written as a 24-bit WAV file.
RenderInput openDemo (const Options& options)
{
    RenderInput result;
    result.format = audioFormats().findFormatForFileExtension (".wav");
    result.details = { result.format->getFormatName(), 24, false };
    result.name = "the demo";
    result.label = "demo";
    result.source = std::make_unique<DemoSource> ((double) options.demoRate, options.demoSeconds);
    return result;
}
} // namespace

RenderInput openRenderInput (const juce::File& input, const Options& options,
                             const std::function<void (const juce::String&)>& note)
{
    return input != juce::File() ? openFile (input, note) : openDemo (options);
}

} // namespace olvar::render
