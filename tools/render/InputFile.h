// olvar-render's input files: a WAV, AIFF or FLAC file opened past the checks every input goes through.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace olvar::render
{

// An input file open for reading, past the checks every input goes through.
struct InputFile
{
    juce::AudioFormat* format = nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader;

    // The sample frames the file holds. A file cut short (or a FLAC file whose header claims more
    // than its frames hold) holds fewer than its header promises (reader->lengthInSamples);
    // past them JUCE's reader gives silence.
    int64_t length = 0;

    bool isCutShort() const { return length < reader->lengthInSamples; }
};

// Opens a WAV, AIFF or FLAC file; throws a Failure saying why it cannot be rendered.
InputFile openInput (const juce::File& file);

} // namespace olvar::render
