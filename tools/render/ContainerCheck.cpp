// olvar-render's walk through the chunks of WAV and AIFF files.
#include "ContainerCheck.h"

#include <array>

namespace olvar::render
{
namespace
{
struct Chunk
{
    juce::String id;
    int64_t body = 0, length = 0;
};

bool readBytes (juce::InputStream& file, int64_t position, void* destination, int count)
{
    return file.setPosition (position) && file.read (destination, count) == count;
}

uint32_t readNumber (const uint8_t* bytes, int count, bool bigEndian)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= (uint32_t) bytes[bigEndian ? i : count - 1 - i] << (8 * (count - 1 - i));
    return value;
}

// Whether the records a chunk lists fit inside it. record gives the size of the record at a
// position (or 0 when it cannot be read).
template <typename RecordSize>
bool recordsFit (int64_t start, int64_t end, uint32_t count, RecordSize record)
{
    auto position = start;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto size = record (position);

        if (size <= 0 || position + size > end)
            return false;

        position += size;
    }

    return true;
}

class ChunkWalk
{
public:
    ChunkWalk (juce::InputStream& fileToCheck, bool isBigEndian)
        : file (fileToCheck), bigEndian (isBigEndian), fileLength (fileToCheck.getTotalLength()) {}

    std::optional<juce::String> walk (const juce::String& audioChunk)
    {
        for (int64_t position = 12; position + 8 <= fileLength;)
        {
            std::array<uint8_t, 8> header {};

            if (! readBytes (file, position, header.data(), 8))
                return juce::String ("its chunks cannot be read");

            const Chunk chunk { juce::String::fromUTF8 ((const char*) header.data(), 4), position + 8,
                                (int64_t) readNumber (&header[4], 4, bigEndian) };
            const auto end = chunk.body + chunk.length;

            // RF64 gives the audio's length elsewhere, as 64 bits; the audio may be cut short.
            if (chunk.id == audioChunk)
            {
                if (end > fileLength || chunk.length == 0xffffffff)
                    return std::nullopt;
            }
            else if (end > fileLength)
            {
                return "its \"" + chunk.id.trimEnd() + "\" chunk claims " + juce::String (chunk.length)
                       + " bytes, more than the file holds after it";
            }
            else if (! countsFit (chunk))
            {
                return "its \"" + chunk.id.trimEnd() + "\" chunk lists more entries than it holds";
            }

            position = end + (chunk.length & 1);
        }

        return std::nullopt;
    }

private:
    uint32_t numberAt (int64_t position, int count)
    {
        std::array<uint8_t, 4> bytes {};
        return readBytes (file, position, bytes.data(), count) ? readNumber (bytes.data(), count, bigEndian) : 0;
    }

    bool countsFit (const Chunk& chunk)
    {
        const auto end = chunk.body + chunk.length;

        if (chunk.id == "cue ") // WAV: a count, then 24 bytes per cue point
            return chunk.length >= 4 && (int64_t) numberAt (chunk.body, 4) * 24 <= chunk.length - 4;

        if (chunk.id == "COMT") // AIFF: a count, then time, marker and a text of its own length
            return chunk.length >= 2 && recordsFit (chunk.body + 2, end, numberAt (chunk.body, 2), [this] (int64_t at)
            {
                const auto text = (int64_t) numberAt (at + 6, 2);
                return 8 + text + (text & 1);
            });

        if (chunk.id == "MARK") // AIFF: a count, then id, position and a Pascal string, even in all
            return chunk.length >= 2 && recordsFit (chunk.body + 2, end, numberAt (chunk.body, 2), [this] (int64_t at)
            {
                std::array<uint8_t, 1> length {};
                const auto text = readBytes (file, at + 6, length.data(), 1) ? (int64_t) length[0] : -8;
                return 6 + 1 + text + ((text & 1) == 0 ? 1 : 0);
            });

        return true;
    }

    juce::InputStream& file;
    const bool bigEndian;
    const int64_t fileLength;
};
} // namespace

std::optional<juce::String> findContainerFault (juce::InputStream& file)
{
    std::array<char, 12> header {};

    if (! readBytes (file, 0, header.data(), 12))
        return std::nullopt;

    const juce::String form (header.data(), 4), type (header.data() + 8, 4);

    if ((form == "RIFF" || form == "RF64" || form == "BW64") && type == "WAVE")
        return ChunkWalk (file, false).walk ("data");

    if (form == "FORM" && (type == "AIFF" || type == "AIFC"))
        return ChunkWalk (file, true).walk ("SSND");

    return std::nullopt;
}

} // namespace olvar::render
