// olvar-render's input files: opening them, the checks, and the frames a cut file holds.
#include "InputFile.h"

#include "AudioFormats.h"
#include "ContainerCheck.h"
#include "Failure.h"
#include "FlacFrames.h"

#include <algorithm>

namespace olvar::render
{
namespace
{
// The frames present in an uncompressed file. JUCE's WAV and AIFF readers read frame n from
// the data's start + n frames, so after reading frame 0 the stream stands one frame past the
// data's start; what follows it to the end of the file is what the file holds.
int64_t framesPresent (juce::AudioFormatReader& reader, const juce::AudioFormat& format)
{
    const auto uncompressed = dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr
                              || dynamic_cast<const juce::AiffAudioFormat*> (&format) != nullptr;

    if (! uncompressed || reader.input == nullptr || reader.lengthInSamples == 0)
        return reader.lengthInSamples;

    const auto frameBytes = (int64_t) reader.numChannels * (int64_t) (reader.bitsPerSample / 8);
    int first[2] {};
    int* channels[2] { &first[0], &first[1] };

    if (frameBytes <= 0 || ! reader.read (channels, (int) reader.numChannels, 0, 1, false))
        return reader.lengthInSamples;

    const auto dataStart = reader.input->getPosition() - frameBytes;
    const auto present = (reader.input->getTotalLength() - dataStart) / frameBytes;
    return std::clamp<int64_t> (present, 0, reader.lengthInSamples);
}

bool isFlac (const juce::AudioFormat& format)
{
    return dynamic_cast<const juce::FlacAudioFormat*> (&format) != nullptr;
}

// JUCE's WAV and AIFF readers copy whole bytes of 8, 16, 24 or 32 bits; other sizes leave the
// samples unwritten, and one larger than their buffer makes them read nothing, for ever.
void checkSampleSize (const juce::File& input, const juce::AudioFormatReader& reader, const juce::AudioFormat& format)
{
    const auto bits = reader.bitsPerSample;

    if (! isFlac (format) && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        fail ("cannot read " + input.getFullPathName() + ": its header says " + juce::String (bits)
              + " bits per sample, and " + shortName (format.getFormatName()) + " files hold 8, 16, 24 or 32");
}

// The frames a file holds. A FLAC header can claim any length: its frames say how far the audio
// really goes, so that a damaged header cannot turn a small file into hours of silence.
int64_t framesHeld (const juce::File& input, juce::AudioFormatReader& reader, const juce::AudioFormat& format)
{
    if (! isFlac (format))
        return framesPresent (reader, format);

    juce::FileInputStream stream (input);
    const auto held = stream.openedOk() ? flacFramesHeld (stream) : std::nullopt;

    if (held == 0 && reader.lengthInSamples > 0)
        fail ("cannot read " + input.getFullPathName() + " as a FLAC file: no audio frames found at its end");

    return held.has_value() ? std::min<int64_t> (*held, reader.lengthInSamples) : reader.lengthInSamples;
}
} // namespace

InputFile openInput (const juce::File& input)
{
    if (! input.exists())
        fail ("no such file: " + input.getFullPathName());

    if (input.isDirectory())
        fail (input.getFullPathName() + " is a folder, not an audio file");

    auto* format = audioFormats().findFormatForFileExtension (input.getFileExtension());

    if (format == nullptr)
        fail ("unknown format of " + input.getFullPathName() + ": olvar-render reads WAV, AIFF and FLAC files");

    auto stream = input.createInputStream();

    if (stream == nullptr)
        fail ("cannot open " + input.getFullPathName());

    if (const auto fault = findContainerFault (*stream))
        fail ("cannot read " + input.getFullPathName() + ": " + *fault);

    stream->setPosition (0);

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));

    if (reader == nullptr)
        fail ("cannot read " + input.getFullPathName() + " as a " + shortName (format->getFormatName()) + " file");

    if (reader->numChannels != 1 && reader->numChannels != 2)
        fail (input.getFullPathName() + " has " + juce::String (reader->numChannels)
              + " channels; only mono and stereo files can be rendered");

    if (reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        fail (input.getFullPathName() + " has an invalid sample rate or length");

    checkSampleSize (input, *reader, *format);
    const auto length = framesHeld (input, *reader, *format);
    return { format, std::move (reader), length };
}

} // namespace olvar::render
