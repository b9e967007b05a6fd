// libFuzzer target: any bytes as an audio file through olvar-render's input path: the first byte
// picks the format (WAV, AIFF or FLAC by its value modulo 3), the rest is the file. It must open
// or be refused with a reason, and reading all it holds, as a render reads it, must end soon:
// -timeout turns a reader that never ends into a failure.

#include "Failure.h"
#include "InputFile.h"

#include <unistd.h>

namespace
{
juce::File scratchFile (const char* extension)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("olvar-fuzz-input-" + juce::String (getpid()) + extension);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    static const char* const extensions[] { ".wav", ".aiff", ".flac" };
    const auto file = scratchFile (extensions[data[0] % 3]);

    if (! file.replaceWithData (data + 1, size - 1))
        abort();

    try
    {
        const auto input = olvar::render::openInput (file);
        std::vector<int> left (4096), right (4096);
        int* channels[] { left.data(), right.data() };

        for (int64_t position = 0; position < input.length; position += (int64_t) left.size())
        {
            const auto count = (int) std::min<int64_t> ((int64_t) left.size(), input.length - position);

            if (! input.reader->read (channels, (int) input.reader->numChannels, position, count, false))
                break;
        }
    }
    catch (const olvar::render::Failure&)
    {
    }

    file.deleteFile();
    return 0;
}
