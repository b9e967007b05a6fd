// olvar-render's output side: quantised writing and the output file's life.
#include "Sink.h"

#include "BitCast.h"
#include "Failure.h"

#include <algorithm>
#include <cmath>

namespace olvar::render
{

// Stores double samples in an audio file and manages the temporary file they go to. AudioOutput
// opens a Sink on the temporary at construction, and startPass hands it out, reopening it for
// later passes. Sink::write converts each channel into scratch for the writer and also puts the
// stored values back into the caller's buffer, so what is measured afterwards is what the file
// holds.
Sink::Sink (std::unique_ptr<juce::AudioFormatWriter> writerToUse, int channels)
    : writer (std::move (writerToUse)), numChannels (channels)
{
}

void Sink::write (juce::AudioBuffer<double>& samples, int numSamples)
{
    scratch.resize ((size_t) numChannels);
    const auto floatingPoint = writer->isFloatingPoint();
    // For 16 bits, steps is 32768 and shift is 16: the writer takes integers aligned to the top of
    // 32 bits.
    const auto steps = std::ldexp (1.0, writer->getBitsPerSample() - 1);
    const auto shift = 32 - writer->getBitsPerSample();

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* values = samples.getWritePointer (channel);
        auto& out = scratch[(size_t) channel];
        out.resize ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] = floatingPoint ? storeFloat (values[i]) : storeInteger (values[i], steps, shift);
    }

    // Pointers are gathered only after the resizing above, which may move the data; the writer
    // expects a null after the last channel.
    pointers.clearQuick();
    for (int channel = 0; channel < numChannels; ++channel)
        pointers.add (scratch[(size_t) channel].data());
    pointers.add (nullptr);

    if (! writer->write (pointers.getRawDataPointer(), numSamples))
        fail ("cannot write the output file (is the disk full?)");
}

int Sink::storeFloat (double& value)
{
    const auto stored = (float) value;
    value = stored;
    // A floating-point writer takes the float's bits carried in an int, not a converted number.
    return bitCast<int> (stored);
}

int Sink::storeInteger (double& value, double steps, int shift)
{
    auto step = std::nearbyint (value * steps);

    // At 16 bits, 1.0 gives step 32768, which counts as clipped and becomes 32767, while -1.0
    // gives -32768 and fits. NaN also counts, and is stored as silence.
    if (step >= steps || step < -steps || std::isnan (step))
    {
        ++clippedSamples;
        step = std::isnan (step) ? 0.0 : std::clamp (step, -steps, steps - 1.0);
    }

    value = step / steps;
    // The shift is done unsigned, as negative steps need: -1 at 16 bits becomes 0xFFFF0000.
    return (int) (uint32_t) ((uint64_t) (int64_t) step << shift);
}

//==============================================================================
AudioOutput::AudioOutput (const juce::File& target, juce::AudioFormat& formatToUse, const FileDetails& details,
                          const juce::StringPairArray& metadataToKeep, double rate, int numChannels)
    : pending (target), format (formatToUse), inputDetails (details), metadata (metadataToKeep),
      sampleRate (rate), channels (numChannels)
{
    sink = openSink();
}

Sink& AudioOutput::startPass()
{
    if (passStarted)
    {
        // The old sink goes first, so its writer lets go of the temporary before openSink deletes
        // it.
        sink.reset();
        sink = openSink();
    }

    passStarted = true;
    return *sink;
}

std::unique_ptr<Sink> AudioOutput::openSink()
{
    // An output stream on an existing file would append to it, so leftovers are removed first.
    pending.getTemporary().deleteFile();
    auto stream = pending.getTemporary().createOutputStream();

    if (stream == nullptr || stream->failedToOpen())
        fail ("cannot create " + pending.getTemporary().getFullPathName());

    const auto depths = format.getPossibleBitDepths();
    // Keeps the input's depth if the format offers it, otherwise takes the deepest on offer.
    const auto bits = depths.contains (inputDetails.bits) ? inputDetails.bits : *std::max_element (depths.begin(), depths.end());
    const auto quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() / 2;
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        stream.get(), sampleRate, (unsigned int) channels, bits, metadata, quality));

    if (writer == nullptr)
        fail ("cannot write " + describe (inputDetails) + " files");

    // Released only once a writer exists; until then a failure leaves the stream to be freed here.
    stream.release(); // the writer owns it now
    written = { inputDetails.formatName, writer->getBitsPerSample(), writer->isFloatingPoint() };
    return std::make_unique<Sink> (std::move (writer), channels);
}

} // namespace olvar::render
