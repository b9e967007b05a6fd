// The editor's art: the embedded images (the only file that includes them) and their drawing.
#include "EditorArt.h"

#include "EditorImages.h"

namespace olvar::art
{
namespace
{
// Takes the arrays by reference so that their byte counts are deduced; a plain pointer would not
// compile here. The Piece only points at the embedded bytes and copies none.
template <size_t size, size_t sizeAt2x>
constexpr Piece piece (const unsigned char (&data)[size], const unsigned char (&dataAt2x)[sizeAt2x])
{
    return { data, (int) size, dataAt2x, (int) sizeAt2x };
}
} // namespace

const Piece background = piece (temp1, temp1At2x);
const Piece decimalPoint = piece (temp2, temp2At2x);
const Piece powerKey = piece (temp3, temp3At2x);
const Piece highSegments[] = { piece (temp4, temp4At2x), piece (temp5, temp5At2x), piece (temp6, temp6At2x), piece (temp7, temp7At2x) };
const Piece lowSegments[] = { piece (temp8, temp8At2x), piece (temp9, temp9At2x), piece (temp10, temp10At2x), piece (temp11, temp11At2x) };
const Piece logo = piece (temp12, temp12At2x);
const Piece digits = piece (temp13, temp13At2x);
const Piece overLamp = piece (temp14, temp14At2x);
const Piece verticalCap = piece (temp15, temp15At2x);
const Piece horizontalCap = piece (temp16, temp16At2x);

juce::Image editorSized (const Piece& image)
{
    // ImageCache decodes the bytes when it does not hold the image and otherwise returns the held
    // one, so this can be called on every paint. The result shares its pixels with the cache: do
    // not draw into it.
    return juce::ImageCache::getFromMemory (image.data, image.size);
}

void draw (juce::Graphics& g, const Piece& image, juce::Rectangle<int> destination, juce::Rectangle<int> source)
{
    const auto useTwiceSize = g.getInternalContext().getPhysicalPixelScaleFactor() > 1.0f;
    const auto picture = useTwiceSize ? juce::ImageCache::getFromMemory (image.dataAt2x, image.sizeAt2x) : editorSized (image);

    // Keeps the quality change below from reaching the caller, while the caller's opacity still
    // applies.
    juce::Graphics::ScopedSaveState state (g);

    if (useTwiceSize)
    {
        // Scales position and size alike: { 0, 20, 30, 20 } becomes { 0, 40, 60, 40 }. The
        // destination stays in editor pixels, as the context does that scaling.
        source = source * 2;
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    }

    g.drawImage (picture, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}

void drawAt (juce::Graphics& g, const Piece& image, int x, int y)
{
    const auto bounds = editorSized (image).getBounds();
    draw (g, image, bounds.withPosition (x, y), bounds);
}

} // namespace olvar::art
