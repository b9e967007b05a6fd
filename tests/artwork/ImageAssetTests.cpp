// The committed editor images, at the editor's size and at twice that size (NAME@2x.png),
// against what the editor's drawing code assumes about them: sizes, pixel formats, cell
// order, transparent areas and where they meet the background.

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include "HalvedImageDifference.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Sizes, columns and areas below are written in editor pixels and multiplied by the scale before
// they are compared with image pixels.
constexpr int scales[] = { 1, 2 };

// The file of an image at `scale` image pixels per editor pixel.
juce::File imageFile (const char* name, int scale)
{
    const juce::String fileName (name);
    return juce::File (OLVAR_IMAGE_FOLDER).getChildFile (scale == 1 ? fileName : fileName.replace (".png", "@2x.png"));
}

// A file that is missing or can't be decoded gives an invalid image of zero width and height, not
// a failure here; the first test checks for both.
juce::Image load (const char* name, int scale = 1)
{
    return juce::ImageFileFormat::loadFrom (imageFile (name, scale));
}

float luminance (juce::Colour c)
{
    // The Rec. 709 weights add up to 1, so black gives 0 and white 1. Alpha plays no part, which
    // is why the meter and fader cap tests check it beside this value.
    return 0.2126f * c.getFloatRed() + 0.7152f * c.getFloatGreen() + 0.0722f * c.getFloatBlue();
}

// Mean colour of the opaque-enough pixels of an area, weighted by alpha.
juce::Colour meanColour (const juce::Image& image, juce::Rectangle<int> area)
{
    double r = 0, g = 0, b = 0, weight = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto a = c.getFloatAlpha();
            // A half-transparent pixel counts half as much as an opaque one and a clear pixel not
            // at all, so the empty surround of a piece does not pull its mean towards black.
            r += c.getFloatRed() * a;
            g += c.getFloatGreen() * a;
            b += c.getFloatBlue() * a;
            weight += a;
        }

    // With no covered pixel the division below would be 0 / 0.
    if (weight <= 0)
        return juce::Colours::transparentBlack;

    // Alpha has already served as the weight, so the mean itself is returned opaque.
    return juce::Colour::fromFloatRGBA ((float) (r / weight), (float) (g / weight), (float) (b / weight), 1.0f);
}

// The test receives column, row and colour. Positions are image pixels from the top left of the
// image passed in, so for a clipped image they start again at 0, and limits in editor pixels must
// be scaled by the caller.
int countPixels (const juce::Image& image, const std::function<bool (int, int, juce::Colour)>& test)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += test (x, y, image.getPixelAt (x, y)) ? 1 : 0;
    return count;
}

//==============================================================================
struct FileCase
{
    // Width and height are those of the normal file; the twice-size file must have exactly double.
    // The alpha flag selects the PNG colour type the header must carry.
    const char* name;
    int width, height;
    bool alpha;
};

// In the order of the embedded arrays temp1 to temp16.
const FileCase files[] = {
    { "background.png", 350, 600, false },
    { "readout-decimal-point.png", 8, 22, true },
    { "power-key.png", 44, 88, true },
    { "meter-high-segment-1.png", 79, 60, true },
    { "meter-high-segment-2.png", 79, 60, true },
    { "meter-high-segment-3.png", 79, 60, true },
    { "meter-high-segment-4.png", 79, 60, true },
    { "meter-low-segment-1.png", 79, 60, true },
    { "meter-low-segment-2.png", 79, 60, true },
    { "meter-low-segment-3.png", 79, 60, true },
    { "meter-low-segment-4.png", 79, 60, true },
    { "logo.png", 136, 51, true },
    { "readout-digits.png", 16, 242, true },
    { "over-lamp.png", 18, 14, true },
    { "fader-cap-vertical.png", 84, 74, true },
    { "fader-cap-horizontal.png", 68, 36, true },
};

// The header bytes are read directly because a decoded image no longer tells its bit depth or
// interlacing. A failed ASSERT leaves the whole test, so the files after it are not looked at in
// that run.
TEST (ImageAssets, EveryFileHasItsSizeAndAnEightBitNonInterlacedFormat)
{
    for (const auto scale : scales)
        for (const auto& file : files)
        {
            SCOPED_TRACE (imageFile (file.name, scale).getFileName());
            juce::MemoryBlock data;
            ASSERT_TRUE (imageFile (file.name, scale).loadFileAsData (data));
            // A PNG starts with an 8-byte signature and a 25-byte header chunk (length 4, type 4,
            // data 13, checksum 4), 33 bytes together. The reads below go no further than byte 28.
            ASSERT_GT (data.getSize(), 33u);

            // The header chunk: width, height, bit depth, colour type, ..., interlace method.
            const auto* bytes = static_cast<const juce::uint8*> (data.getData());
            // PNG stores integers with the highest byte first. The width follows the signature,
            // the chunk length and the chunk type, so it is at 8 + 4 + 4 = 16, and the height at
            // 20.
            const auto readBig = [bytes] (int at) { return (int) juce::ByteOrder::bigEndianInt (bytes + at); };
            EXPECT_EQ (readBig (16), file.width * scale);
            EXPECT_EQ (readBig (20), file.height * scale);
            EXPECT_EQ (bytes[24], 8);                     // bits per channel
            EXPECT_EQ (bytes[25], file.alpha ? 6 : 2);    // RGBA or RGB
            EXPECT_EQ (bytes[28], 0);                     // not interlaced

            // Decoding as well shows that JUCE can read the file and arrives at the size its
            // header states.
            const auto image = load (file.name, scale);
            EXPECT_EQ (image.getWidth(), file.width * scale);
            EXPECT_EQ (image.getHeight(), file.height * scale);
        }
}

// The twice-size art is the same drawing at double resolution: averaged back down it is the
// normal art, apart from edges that anti-aliasing places a little differently, and it lines
// up with it better than it would half an editor pixel off in any direction.
TEST (ImageAssets, TwiceSizeImagesAreTheSameDrawingsInTheSamePlaces)
{
    constexpr int farLevels = 48;

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.name);
        const auto twiceSize = load (file.name, 2), normal = load (file.name);
        const auto aligned = differenceWhenHalved (twiceSize, normal, farLevels);
        EXPECT_LT (aligned.meanLevels, 4.0);
        EXPECT_LT (aligned.farFraction, 0.03);

        // One pixel of the twice-size image is half an editor pixel. The comparison is strict: a
        // shift that merely equals the aligned mean fails too.
        for (const auto shift : { juce::Point<int> (1, 0), juce::Point<int> (-1, 0), juce::Point<int> (0, 1), juce::Point<int> (0, -1) })
            EXPECT_GT (differenceWhenHalved (twiceSize, normal, farLevels, shift).meanLevels, aligned.meanLevels) << shift.toString();
    }
}

//==============================================================================
struct SegmentCase
{
    // Both columns are inclusive and in editor pixels.
    const char* name;
    int firstColumn, lastColumn;
};

// Lowest to highest within each band.
const SegmentCase lowBand[] = { { "meter-low-segment-1.png", 0, 38 }, { "meter-low-segment-2.png", 0, 38 },
                                { "meter-low-segment-3.png", 0, 38 }, { "meter-low-segment-4.png", 0, 38 } };
// Each band is 39 columns wide. Column 39, the middle one of the 79, belongs to neither.
const SegmentCase highBand[] = { { "meter-high-segment-1.png", 40, 78 }, { "meter-high-segment-2.png", 40, 78 },
                                 { "meter-high-segment-3.png", 40, 78 }, { "meter-high-segment-4.png", 40, 78 } };

// The alpha-weighted centre of the drawing, counted from the top, so a smaller result lies higher.
// An entirely clear image gives 0 / 0, a NaN, which fails the order check that uses it.
double meanRow (const juce::Image& image)
{
    double rows = 0, weight = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = image.getPixelAt (x, y).getFloatAlpha();
            rows += a * (double) y;
            weight += a;
        }
    return rows / weight;
}

TEST (ImageAssets, MeterSegmentsStayInTheirHalfAndFillEachBandFromTheBottomUp)
{
    for (const auto scale : scales)
        for (const auto* band : { lowBand, highBand })
        {
            // Larger than any row, so the first segment of a band passes. It is set again for each
            // band because both start from the bottom.
            double previousRow = 1.0e9;

            // The loop over the bands sees plain pointers, which don't carry the array length, so
            // this 4 must match the entries in both tables.
            for (int i = 0; i < 4; ++i)
            {
                const auto& segment = band[i];
                SCOPED_TRACE (imageFile (segment.name, scale).getFileName());
                const auto image = load (segment.name, scale);
                // The last column needs the + 1 and - 1 to include all image pixels of its editor
                // pixel: at scale 2, column 38 covers 76 and 77, and (38 + 1) * 2 - 1 = 77.
                const auto firstColumn = segment.firstColumn * scale, lastColumn = (segment.lastColumn + 1) * scale - 1;

                // Even the faintest pixel outside the band's columns counts here, anti-aliasing
                // included.
                EXPECT_EQ (countPixels (image, [&] (int x, int, juce::Colour c) {
                               return c.getAlpha() > 0 && (x < firstColumn || x > lastColumn);
                           }),
                           0);

                // A dark band that hides the light face: plenty of nearly opaque, dark pixels.
                EXPECT_GT (countPixels (image, [] (int, int, juce::Colour c) { return c.getAlpha() >= 200 && luminance (c) < 0.3f; }),
                           150 * scale * scale);

                const auto row = meanRow (image);
                EXPECT_LT (row, previousRow) << "segment " << i + 1 << " is not above the one before";
                previousRow = row;
            }
        }
}

TEST (ImageAssets, MeterSegmentsDoNotOverlapOneAnother)
{
    for (const auto scale : scales)
    {
        // All eight segments share one 79 by 60 frame, so the same coordinates mean the same spot
        // in each of them.
        std::vector<juce::Image> segments;
        for (const auto* band : { lowBand, highBand })
            for (int i = 0; i < 4; ++i)
                segments.push_back (load (band[i].name, scale));

        for (int y = 0; y < 60 * scale; ++y)
            for (int x = 0; x < 79 * scale; ++x)
            {
                int covering = 0;
                // Alpha up to 24 of 255 is not counted as covering, which lets the soft edges of
                // neighbours meet. The ASSERT ends the test at the first overlap instead of
                // reporting every pixel of it.
                for (const auto& segment : segments)
                    covering += segment.getPixelAt (x, y).getAlpha() > 24 ? 1 : 0;
                ASSERT_LE (covering, 1) << "at " << x << ", " << y << " at scale " << scale;
            }
    }
}

//==============================================================================
TEST (ImageAssets, ReadoutCellsAreTheDigitsInOrderThenTheMinusSign)
{
    for (const auto scale : scales)
    {
        SCOPED_TRACE (scale);
        const auto strip = load ("readout-digits.png", scale);
        // Ten digits and the minus sign: 242 / 11 = 22 rows per cell, or 484 / 11 = 44 at twice
        // the size. The cell positions below rest on this height.
        const int cellHeight = strip.getHeight() / 11;
        ASSERT_EQ (cellHeight, 22 * scale);

        // Lit pixels per cell: '1' and '7' have the fewest segments of the digits, '8' the most,
        // and the minus sign is a single bar in the middle rows.
        std::vector<int> lit;
        for (int cell = 0; cell < 11; ++cell)
        {
            const auto area = juce::Rectangle<int> (0, cell * cellHeight, strip.getWidth(), cellHeight);
            lit.push_back (countPixels (strip.getClippedImage (area), [] (int, int, juce::Colour c) { return c.getAlpha() >= 128; }));
        }

        // Digits only; cell 10 is the minus sign they are compared with. Cells 1 and 8 also meet
        // themselves here, so those two comparisons have to allow equality.
        for (int cell = 0; cell < 10; ++cell)
        {
            SCOPED_TRACE (cell);
            EXPECT_GT (lit[(size_t) cell], lit[10]);
            EXPECT_LE (lit[(size_t) cell], lit[8]);
            EXPECT_GE (lit[(size_t) cell], lit[1]);
        }

        const auto minus = strip.getClippedImage ({ 0, 10 * cellHeight, strip.getWidth(), cellHeight });
        // Rows count from the top of the cell. The bar may use editor rows 8 to 14, which are
        // image rows 16 to 29 at scale 2.
        EXPECT_EQ (countPixels (minus, [scale] (int, int y, juce::Colour c) { return c.getAlpha() >= 128 && (y < 8 * scale || y >= 15 * scale); }), 0);
        // An empty cell would pass the check above, so the bar must also have lit pixels.
        EXPECT_GT (lit[10], 0);
    }
}

TEST (ImageAssets, PowerKeyShowsOffAboveAndLitBelow)
{
    for (const auto scale : scales)
    {
        SCOPED_TRACE (scale);
        const auto key = load ("power-key.png", scale);
        // The key's two states are square cells, one above the other.
        const auto cell = 44 * scale;
        const auto off = meanColour (key, { 0, 0, cell, cell });
        const auto on = meanColour (key, { 0, cell, cell, cell });

        EXPECT_GT (luminance (on), luminance (off));
        // Red minus blue measures warmth: it is 0 for any pure grey and grows towards orange.
        EXPECT_GT (on.getFloatRed() - on.getFloatBlue(), 0.4f);                   // warm and glowing
        EXPECT_LT (std::abs (off.getFloatRed() - off.getFloatBlue()), 0.08f);     // grey
    }
}

//==============================================================================
TEST (ImageAssets, PiecesDrawnOverThePanelHaveTransparentCorners)
{
    for (const auto scale : scales)
        for (const auto* name : { "over-lamp.png", "logo.png", "fader-cap-vertical.png", "readout-digits.png", "readout-decimal-point.png" })
        {
            SCOPED_TRACE (imageFile (name, scale).getFileName());
            const auto image = load (name, scale);
            // These are the last column and row, not the size: 17 and 13 for the 18 by 14 lamp.
            const auto w = image.getWidth() - 1, h = image.getHeight() - 1;
            for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (w, 0), juce::Point<int> (0, h), juce::Point<int> (w, h) })
                EXPECT_LE (image.getPixelAt (corner.x, corner.y).getAlpha(), 8) << corner.toString();
        }
}

// The caps' index lines sit where the panel's marks are: across rows 36 and 37 of the vertical
// cap and down columns 33 and 34 of the horizontal one (editor pixels).
TEST (ImageAssets, FaderCapIndexLinesCrossTheirMiddles)
{
    // The index line is two editor pixels thick, and `at` is the second of them: a row if
    // `horizontal` is set, otherwise a column.
    struct Line
    {
        const char* name;
        bool horizontal;
        int at;
    };

    for (const auto scale : scales)
        for (const auto& line : { Line { "fader-cap-vertical.png", true, 37 }, Line { "fader-cap-horizontal.png", false, 34 } })
        {
            SCOPED_TRACE (imageFile (line.name, scale).getFileName());
            const auto cap = load (line.name, scale);
            const auto length = line.horizontal ? cap.getWidth() : cap.getHeight();
            int white = 0, covered = 0;

            // Walks the full length of the line and, at each point, across its thickness. For 37
            // at scale 2 the offsets -2 to 1 give rows 72 to 75, which are editor rows 36 and 37.
            for (int i = 0; i < length; ++i)
                for (int offset = -scale; offset < scale; ++offset)
                {
                    const auto at = line.at * scale + offset;
                    const auto c = line.horizontal ? cap.getPixelAt (i, at) : cap.getPixelAt (at, i);
                    // Only fully opaque pixels are judged, so the clear surround and softened
                    // edges of the cap don't count against the line.
                    covered += c.getAlpha() == 255 ? 1 : 0;
                    white += c.getAlpha() == 255 && luminance (c) > 0.9f ? 1 : 0;
                }

            // Without this, a cap with no opaque pixels here would pass the next check as 0 >= 0.
            EXPECT_GT (covered, 0);
            // Nine tenths in whole numbers, rounded down: 168 covered pixels need 151 white ones.
            EXPECT_GE (white, covered * 9 / 10);
        }
}

//==============================================================================
// Areas of the background that the pieces drawn over it expect to be dark or light.
TEST (ImageAssets, BackgroundLinesUpWithThePiecesDrawnOverIt)
{
    // Areas are in editor pixels from the background's top left, and both luminance limits are
    // inclusive.
    struct Area
    {
        const char* what;
        juce::Rectangle<int> area;
        float minLuminance, maxLuminance;
    };

    const Area areas[] = {
        { "readout window", { 100, 22, 64, 22 }, 0.0f, 0.08f },
        { "left lamp window", { 58, 82, 14, 10 }, 0.0f, 0.15f },
        { "right lamp window", { 278, 82, 14, 10 }, 0.0f, 0.15f },
        { "meter face", { 135, 402, 79, 40 }, 0.55f, 1.0f },
        { "vertical slot", { 172, 130, 4, 190 }, 0.0f, 0.05f },
        { "horizontal slot", { 70, 537, 210, 2 }, 0.0f, 0.05f },
        { "logo ground", { 200, 12, 136, 51 }, 0.0f, 0.12f },
    };

    for (const auto scale : scales)
    {
        const auto background = load ("background.png", scale);
        // With no alpha channel each pixel weighs 1 in meanColour, so the means below are plain
        // averages.
        ASSERT_FALSE (background.hasAlphaChannel());

        for (const auto& a : areas)
        {
            SCOPED_TRACE (juce::String (a.what) + " at scale " + juce::String (scale));
            // Multiplying the rectangle scales its position as well as its size: { 100, 22, 64, 22
            // } becomes { 200, 44, 128, 44 }.
            const auto l = luminance (meanColour (background, a.area * scale));
            EXPECT_GE (l, a.minLuminance);
            EXPECT_LE (l, a.maxLuminance);
        }
    }
}
} // namespace

//==============================================================================
// The Standalone app's icon (resources/icons/), as desktops show it: a 256 x 256 RGBA file with
// an opaque plate that leaves the corners clear and a bright initial in its middle.
TEST (ImageAssets, AppIconIsAnOpaquePlateWithClearCornersAndALightInitial)
{
    // The icons folder lies beside the image folder, not inside it.
    const auto file = juce::File (OLVAR_IMAGE_FOLDER).getSiblingFile ("icons").getChildFile ("olvar-256.png");
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_GT (data.getSize(), 33u);
    // Same PNG header positions as in the first test: width at 16, height at 20, colour type at
    // 25.
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), 256u);
    EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), 256u);
    EXPECT_EQ (bytes[25], 6); // RGBA

    const auto icon = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (icon.getWidth(), 256);

    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (255, 0), juce::Point<int> (0, 255), juce::Point<int> (255, 255) })
        EXPECT_LE (icon.getPixelAt (corner.x, corner.y).getAlpha(), 8) << corner.toString();

    // Covers 40 to 215 in both directions, leaving 40 pixels on every side for the edge and the
    // clear corners.
    const auto plate = juce::Rectangle<int> (40, 40, 176, 176);
    // Counts the exceptions, so 0 means every pixel of the plate's middle is fully opaque.
    EXPECT_EQ (countPixels (icon, [&] (int x, int y, juce::Colour c) { return plate.contains (x, y) && c.getAlpha() < 255; }), 0);
    EXPECT_LT (luminance (meanColour (icon, { 16, 120, 20, 20 })), 0.25f);   // the panel, left of the initial
    EXPECT_GT (countPixels (icon, [] (int, int, juce::Colour c) { return luminance (c) > 0.7f; }), 2000); // chrome
}
