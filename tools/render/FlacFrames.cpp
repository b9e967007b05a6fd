// olvar-render's check of a FLAC file's length, from its STREAMINFO block and its last frame
// headers, laid out as in the FLAC format's FRAME_HEADER.
#include "FlacFrames.h"

#include <array>
#include <cstring>
#include <vector>

namespace olvar::render
{
namespace
{
struct StreamInfo
{
    int maxBlockSize = 0, maxFrameBytes = 0, sampleRate = 0, channels = 0, bits = 0;
};

uint32_t bigEndian (const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// "fLaC", then STREAMINFO, which the format requires to be the first metadata block.
std::optional<StreamInfo> readStreamInfo (juce::InputStream& file)
{
    std::array<uint8_t, 26> bytes {};

    if (! file.setPosition (0) || file.read (bytes.data(), (int) bytes.size()) != (int) bytes.size()
        || std::memcmp (bytes.data(), "fLaC", 4) != 0 || (bytes[4] & 0x7f) != 0)
        return std::nullopt;

    StreamInfo info;
    info.maxBlockSize = (int) bigEndian (&bytes[10], 2);
    info.maxFrameBytes = (int) bigEndian (&bytes[15], 3);
    const auto packed = bigEndian (&bytes[18], 4);
    info.sampleRate = (int) (packed >> 12);
    info.channels = (int) ((packed >> 9) & 7) + 1;
    info.bits = (int) ((packed >> 4) & 31) + 1;
    return info;
}

uint8_t crc8 (const uint8_t* bytes, size_t count)
{
    uint8_t crc = 0;

    for (size_t i = 0; i < count; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }

    return crc;
}

struct FrameHeader
{
    bool variableBlocking = false;
    int64_t number = 0; // the frame's number, or with variable blocking its first sample's
    int blockSize = 0;
};

int blockSizeOf (int code, const uint8_t*& extra)
{
    if (code == 1)
        return 192;
    if (code >= 2 && code <= 5)
        return 576 << (code - 2);
    if (code >= 8)
        return 256 << (code - 8);
    if (code == 6)
        return *extra++ + 1;
    if (code == 7)
    {
        const auto size = (int) bigEndian (extra, 2) + 1;
        extra += 2;
        return size;
    }
    return 0; // reserved
}

bool sampleRateAgrees (int code, const uint8_t*& extra, int sampleRate)
{
    static constexpr int rates[] { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };

    if (code == 0)
        return true;
    if (code < 12)
        return rates[code] == sampleRate;
    if (code == 12)
        return *extra++ * 1000 == sampleRate;
    if (code == 13 || code == 14)
    {
        const auto value = (int) bigEndian (extra, 2);
        extra += 2;
        return value * (code == 13 ? 1 : 10) == sampleRate;
    }
    return false; // invalid
}

bool sampleSizeAgrees (int code, int bits)
{
    static constexpr int sizes[] { 0, 8, 12, -1, 16, 20, 24, 32 };
    return code == 0 || sizes[code] == bits;
}

// The number at bytes, in FLAC's extension of UTF-8 to 36 bits.
bool readCodedNumber (const uint8_t*& bytes, const uint8_t* end, int64_t& number)
{
    const auto lead = *bytes++;
    int following = 0;

    while (following < 7 && (lead & (0x80 >> following)) != 0)
        ++following;

    if (following == 1 || lead == 0xff)
        return false; // a continuation byte cannot lead, nor can a byte of ones

    following = following == 0 ? 0 : following - 1;
    number = following == 0 ? lead : (lead & (0x3f >> following));

    for (int i = 0; i < following; ++i, ++bytes)
    {
        if (bytes >= end || (*bytes & 0xc0) != 0x80)
            return false;
        number = (number << 6) | (*bytes & 0x3f);
    }

    return true;
}

// The frame header at bytes, if it is one that agrees with the stream's STREAMINFO.
std::optional<FrameHeader> parseFrameHeader (const uint8_t* bytes, const uint8_t* end, const StreamInfo& info)
{
    if (end - bytes < 6 || bytes[0] != 0xff || (bytes[1] & 0xfe) != 0xf8 || (bytes[3] & 1) != 0)
        return std::nullopt;

    FrameHeader header;
    header.variableBlocking = (bytes[1] & 1) != 0;
    const auto channelCode = bytes[3] >> 4;
    const auto channels = channelCode < 8 ? channelCode + 1 : channelCode <= 10 ? 2 : 0;

    if (channels != info.channels || ! sampleSizeAgrees ((bytes[3] >> 1) & 7, info.bits))
        return std::nullopt;

    const auto* cursor = bytes + 4;

    // At most four bytes of block size and rate follow the number, then the CRC.
    if (! readCodedNumber (cursor, end, header.number) || end - cursor < 5)
        return std::nullopt;

    header.blockSize = blockSizeOf (bytes[2] >> 4, cursor);

    if (header.blockSize == 0 || header.blockSize > info.maxBlockSize || ! sampleRateAgrees (bytes[2] & 15, cursor, info.sampleRate)
        || crc8 (bytes, (size_t) (cursor - bytes)) != *cursor)
        return std::nullopt;

    return header;
}

bool follows (const FrameHeader& earlier, const FrameHeader& later)
{
    if (earlier.variableBlocking != later.variableBlocking)
        return false;

    return later.variableBlocking ? earlier.number + earlier.blockSize == later.number : earlier.number + 1 == later.number;
}

int64_t firstSampleOf (const FrameHeader& header, int fixedBlockSize)
{
    return header.variableBlocking ? header.number : header.number * fixedBlockSize;
}
} // namespace

std::optional<int64_t> flacFramesHeld (juce::InputStream& file)
{
    const auto info = readStreamInfo (file);

    if (! info.has_value() || info->maxBlockSize < 16)
        return std::nullopt;

    // The last frames, with room for the largest frame the stream has (or can have) twice over.
    constexpr int64_t metadataStart = 8;
    const auto window = info->maxFrameBytes > 0 ? 3 * (int64_t) info->maxFrameBytes + 64 : (int64_t) 4 << 20;
    const auto start = std::max<int64_t> (metadataStart, file.getTotalLength() - window);
    std::vector<uint8_t> tail ((size_t) std::max<int64_t> (0, file.getTotalLength() - start));

    if (! file.setPosition (start) || file.read (tail.data(), (int) tail.size()) != (int) tail.size())
        return 0;

    std::vector<FrameHeader> headers; // in the file's order

    for (size_t i = 0; i + 1 < tail.size(); ++i)
        if (tail[i] == 0xff)
            if (const auto header = parseFrameHeader (&tail[i], tail.data() + tail.size(), *info))
                headers.push_back (*header);

    // The last header another one leads up to, or the first frame of all; a lone pattern
    // that looks like a header is far less likely than the CRC alone suggests.
    for (auto later = headers.rbegin(); later != headers.rend(); ++later)
    {
        if (later->number == 0)
            return (int64_t) later->blockSize;

        for (auto earlier = std::next (later); earlier != headers.rend(); ++earlier)
            if (follows (*earlier, *later))
                return firstSampleOf (*later, earlier->blockSize) + later->blockSize;
    }

    return 0;
}

} // namespace olvar::render
