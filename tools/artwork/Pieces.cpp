// The pieces drawn over the background: readout glyphs, lamps, meter segments, the power
// key, the fader caps and the logo.

#include "Artwork.h"

namespace olvar::art
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::Rectangle;

// Lit display ink: a soft halo, then the bars with a hotter core.
void fillGlowing (juce::Graphics& g, const Path& shape, float glowAlpha)
{
    // The halo goes down first so the ink covers its middle and only the spill around the shape
    // shows. With no offset it spreads evenly to all sides.
    drawShadow (g, juce::DropShadow (colours::segmentLit.withAlpha (glowAlpha), 2, {}), shape);
    const auto b = shape.getBounds();
    ColourGradient ink (Colour (0xffffa345), 0.0f, b.getY(), Colour (0xffff7412), 0.0f, b.getBottom(), false);
    g.setGradientFill (ink);
    g.fillPath (shape);
    g.setColour (colours::segmentHot.withAlpha (0.35f));
    // The hotter core is the same shape at 86% width and 90% height. Scaling about the centre of
    // its bounds keeps it in place; without that pivot it would slide towards the origin.
    g.fillPath (shape, juce::AffineTransform::scale (0.86f, 0.9f, b.getCentreX(), b.getCentreY()));
}

// segmentMask says which of the seven bars are lit and comes from shapes::segmentMaskFor.
juce::Image drawDigitCell (int segmentMask, int scale)
{
    Canvas cell (layout::digitWidth, layout::digitHeight, scale);
    fillGlowing (cell.g, shapes::sevenSegments (segmentMask), 0.55f);
    return cell.image;
}

Path roundedBox (Rectangle<float> area, float corner)
{
    Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}
} // namespace

//==============================================================================
juce::Image drawReadoutDigits (int scale)
{
    Canvas strip (layout::digitWidth, layout::digitHeight * layout::digitCells, scale);
    // The position in this string is the cell number that composeEditor computes, so the two must
    // change together. digitCells must not exceed the string's length, as the loop below reads one
    // character for each cell.
    const juce::String order ("0123456789-");

    // Each cell is drawn on its own so no glow crosses into a neighbour.
    for (int i = 0; i < layout::digitCells; ++i)
        drawPieceAt (strip.g, drawDigitCell (shapes::segmentMaskFor (order[i]), scale), 0, i * layout::digitHeight);

    return strip.image;
}

juce::Image drawDecimalPoint (int scale)
{
    // As tall as a digit cell, so the point lands on the right line when it is drawn at the same
    // top edge as the digits.
    Canvas canvas (layout::pointWidth, layout::digitHeight, scale);
    Path dot;
    // Sits on the bottom bar's line, leaning like the digits.
    dot.addRoundedRectangle (2.0f, 17.8f, 2.4f, 2.4f, 0.6f);
    fillGlowing (canvas.g, dot, 0.55f);
    return canvas.image;
}

juce::Image drawOverLamp (int scale)
{
    Canvas canvas (layout::lampWidth, layout::lampHeight, scale);
    auto& g = canvas.g;
    const auto whole = Rectangle<int> (layout::lampWidth, layout::lampHeight).toFloat();
    // The lens stays 2 units inside the image on every side, which leaves room for the glow.
    const auto lens = whole.reduced (2.0f);

    // The glow is kept inside a pill of the full size, so the corners stay clear.
    g.reduceClipRegion (roundedBox (whole, whole.getHeight() * 0.5f));
    drawShadow (g, juce::DropShadow (Colour (0xd0ff7a10), 3, {}), roundedBox (lens, lens.getHeight() * 0.5f));

    // A radial gradient from just above the lens's centre to its bottom right corner. That corner
    // is the farthest point of the lens, so the last colour is reached only there.
    ColourGradient light (Colour (0xffffe2a6), lens.getCentreX(), lens.getCentreY() - 0.5f,
                          Colour (0xffd44a06), lens.getRight(), lens.getBottom(), true);
    light.addColour (0.45, Colour (0xffff9a2e));
    g.setGradientFill (light);
    g.fillRoundedRectangle (lens, lens.getHeight() * 0.5f);

    g.setColour (Colour (0x80fffbe8));
    // A highlight half as wide as the lens and 2 units high. Centred 2 units below the lens's top,
    // it covers 1 to 3 units down.
    g.fillRoundedRectangle (Rectangle<float> (lens.getWidth() * 0.5f, 2.0f).withCentre ({ lens.getCentreX(), lens.getY() + 2.0f }), 1.0f);
    return canvas.image;
}

//==============================================================================
juce::Image drawMeterSegment (int side, int segment, int scale)
{
    // Every segment gets an image the size of the whole meter with the rest left transparent, so
    // all of them are drawn at one origin and need no positions of their own. Side 0 is the low
    // band and side 1 the high one; segments count from 0 to 3.
    Canvas canvas (layout::meter.getWidth(), layout::meter.getHeight(), scale);
    auto& g = canvas.g;

    // Nearly opaque ink, a touch deeper towards the rim, like a lit liquid-crystal segment.
    ColourGradient ink (colours::meterInk.withAlpha (0.9f), 39.5f, 30.0f,
                        colours::meterInk.darker (0.35f).withAlpha (0.94f), 0.0f, 30.0f, true);
    g.setGradientFill (ink);
    shapes::fillMeterSegment (g, side, segment, {});
    return canvas.image;
}

//==============================================================================
juce::Image drawPowerKey (int scale)
{
    // Two cells, unlit on top and lit below; composeEditor relies on this order when it chooses
    // the half to show.
    Canvas strip (layout::keySize, layout::keySize * 2, scale);

    for (int lit = 0; lit < 2; ++lit)
    {
        // Each state has its own canvas, so the lit key's glow is cut at the cell's edge and
        // cannot spill into the unlit cell above.
        Canvas cell (layout::keySize, layout::keySize, scale);
        auto& g = cell.g;
        const auto key = Rectangle<float> (2.0f, 2.0f, 40.0f, 40.0f);
        const auto keyShape = roundedBox (key, 6.0f);
        // The bolt's box is centred on the key: both have their centre at (22, 22).
        const auto bolt = shapes::lightningBolt (Rectangle<float> (14.0f, 9.0f, 16.0f, 26.0f));

        if (lit == 0)
        {
            drawShadow (g, juce::DropShadow (Colour (0xd0000000), 2, { 0, 1 }), keyShape);
            ColourGradient body (Colour (0xff4a4e52), 0.0f, key.getY(), Colour (0xff222427), 0.0f, key.getBottom(), false);
            g.setGradientFill (body);
            g.fillPath (keyShape);

            // A shallow dish in the key top.
            const auto dish = key.reduced (4.0f);
            // The gradient runs dark to light, opposite to the body's light to dark, and that
            // reversal makes the dish look hollow.
            g.setGradientFill (ColourGradient (Colour (0xff2a2d30), 0.0f, dish.getY(), Colour (0xff3d4145), 0.0f, dish.getBottom(), false));
            g.fillRoundedRectangle (dish, 4.0f);

            // The bolt is engraved: dark cut, light lower lip.
            g.setColour (Colour (0x40ffffff));
            g.fillPath (bolt, juce::AffineTransform::translation (0.0f, 0.8f));
            g.setColour (Colour (0xff16181a));
            g.fillPath (bolt, juce::AffineTransform::translation (0.0f, -0.6f));
            g.setColour (Colour (0xff7e8489));
            g.fillPath (bolt);
        }
        else
        {
            drawShadow (g, juce::DropShadow (Colour (0xc0ff4a10), 3, {}), keyShape);
            // Radial, with its centre 2 units above the key's middle, so the light seems to come
            // from behind the bolt and falls off towards the corners.
            ColourGradient body (Colour (0xffff8a3a), key.getCentreX(), key.getCentreY() - 2.0f,
                                 Colour (0xffa8240a), key.getRight(), key.getBottom(), true);
            body.addColour (0.55, Colour (0xffe8461a));
            g.setGradientFill (body);
            g.fillPath (keyShape);

            const auto dish = key.reduced (4.0f);
            // Both ends have the same colour and differ only in alpha, so the tint fades out by
            // the middle without shifting in hue.
            g.setGradientFill (ColourGradient (Colour (0x30600c00), 0.0f, dish.getY(), Colour (0x00600c00), 0.0f, dish.getCentreY(), false));
            g.fillRoundedRectangle (dish, 4.0f);

            // A wide warm glow, then a tight white one, both under the bolt, so the solid bolt
            // keeps its sharp edge.
            drawShadow (g, juce::DropShadow (Colour (0xffffe08a), 3, {}), bolt);
            drawShadow (g, juce::DropShadow (Colour (0xa0ffffff), 1, {}), bolt);
            g.setColour (Colour (0xfffffcf2));
            g.fillPath (bolt);
        }

        // Bevel: light along the top edge, shade along the bottom.
        g.setGradientFill (ColourGradient (Colour (lit == 0 ? 0x50ffffff : 0x70ffffff), 0.0f, key.getY(),
                                           Colour (0x00ffffff), 0.0f, key.getY() + 12.0f, false));
        // Inset by 0.8 and 1.2 wide, this line covers 0.2 to 1.4 units inside the key's edge. The
        // dark rim drawn next reaches 0.6 units in and so covers its outer part.
        g.drawRoundedRectangle (key.reduced (0.8f), 5.5f, 1.2f);
        g.setColour (Colour (lit == 0 ? 0xff0a0b0c : 0xff5a1204));
        g.drawRoundedRectangle (key.reduced (0.25f), 6.0f, 0.7f);

        // A gloss across the upper half.
        g.setGradientFill (ColourGradient (Colour (lit == 0 ? 0x18ffffff : 0x30ffffff), 0.0f, key.getY(),
                                           Colour (0x00ffffff), 0.0f, key.getCentreY(), false));
        // The height is 40 * 0.45 = 18 from y = 4, so the gloss ends at y = 22, the key's centre,
        // just where its gradient reaches zero alpha.
        g.fillRoundedRectangle (key.reduced (2.0f).withHeight (key.getHeight() * 0.45f), 4.5f);

        // The cell's index sets its place: 0 for the unlit key and one key size down for the lit
        // one.
        drawPieceAt (strip.g, cell.image, 0, lit * layout::keySize);
    }

    return strip.image;
}

//==============================================================================
juce::Image drawVerticalCap (int scale)
{
    Canvas canvas (layout::verticalCapWidth, layout::verticalCapHeight, scale);
    auto& g = canvas.g;
    const auto body = Rectangle<float> (3.0f, 2.0f, 78.0f, 68.0f);
    const auto bodyShape = roundedBox (body, 8.0f);
    // Taken from the image and not from the body, so the index line stays on the image's centre,
    // whatever margins the body has.
    const auto middle = (float) layout::verticalCapHeight * 0.5f;

    drawShadow (g, juce::DropShadow (Colour (0xd0000000), 4, { 0, 2 }), bodyShape);

    // Two faces tilted towards the middle line, as on a console fader.
    ColourGradient metal (Colour (0xffdadde0), 0.0f, body.getY(), Colour (0xffb9bdc1), 0.0f, body.getBottom(), false);
    // Colour stops are fractions from 0 to 1 along the gradient, so a position is turned into one
    // by subtracting the body's top and dividing by its height. The two stops lie 2 units apart
    // and make a sharp break between the faces, which the white index line then covers exactly.
    metal.addColour ((middle - 1.0f - body.getY()) / body.getHeight(), Colour (0xff858b90));
    metal.addColour ((middle + 1.0f - body.getY()) / body.getHeight(), Colour (0xff6e7479));
    g.setGradientFill (metal);
    g.fillPath (bodyShape);

    // Grip ridges on both faces.
    for (float y = body.getY() + 7.0f; y < middle - 5.0f; y += 5.0f)
        for (auto ry : { y, body.getBottom() - (y - body.getY()) })
        {
            g.setColour (Colour (0x40000000));
            g.fillRect (Rectangle<float> (body.getX() + 6.0f, ry, body.getWidth() - 12.0f, 1.0f));
            g.setColour (Colour (0x50ffffff));
            // The light line lies below the dark one on both faces, so every ridge reads as a
            // groove lit from above.
            g.fillRect (Rectangle<float> (body.getX() + 6.0f, ry + 1.0f, body.getWidth() - 12.0f, 1.0f));
        }

    // The index line, with dark edges so it reads on the light metal.
    g.setColour (Colour (0x90202326));
    // The dark band is 4 units high and the white line over it 2, which leaves a dark edge of 1
    // unit on either side.
    g.fillRect (Rectangle<float> (body.getX(), middle - 2.0f, body.getWidth(), 4.0f));
    g.setColour (Colour (0xffffffff));
    g.fillRect (Rectangle<float> (body.getX(), middle - 1.0f, body.getWidth(), 2.0f));

    g.setColour (Colour (0x90ffffff));
    g.drawRoundedRectangle (body.reduced (1.0f), 7.0f, 1.0f);
    g.setColour (Colour (0xff1c1e21));
    // Drawn after the light inner line, because the two overlap slightly and the dark outline has
    // to stay whole.
    g.drawRoundedRectangle (body.reduced (0.3f), 8.0f, 0.8f);
    return canvas.image;
}

// Built like the vertical cap but turned on its side: the metal, the ridges and the index line
// change along x, so a change to one cap's look usually belongs in both.
juce::Image drawHorizontalCap (int scale)
{
    Canvas canvas (layout::horizontalCapWidth, layout::horizontalCapHeight, scale);
    auto& g = canvas.g;
    const auto body = Rectangle<float> (2.0f, 1.5f, 64.0f, 32.0f);
    const auto bodyShape = roundedBox (body, 6.0f);
    const auto middle = (float) layout::horizontalCapWidth * 0.5f;

    drawShadow (g, juce::DropShadow (Colour (0xd0000000), 3, { 0, 2 }), bodyShape);

    ColourGradient metal (Colour (0xffd6d9dc), body.getX(), 0.0f, Colour (0xffb2b7bb), body.getRight(), 0.0f, false);
    // The same conversion as in the vertical cap, now along x: subtract the body's left edge and
    // divide by its width of 64.
    metal.addColour ((middle - 1.0f - body.getX()) / body.getWidth(), Colour (0xff858b90));
    metal.addColour ((middle + 1.0f - body.getX()) / body.getWidth(), Colour (0xff6e7479));
    g.setGradientFill (metal);
    g.fillPath (bodyShape);

    // Light from above on top of the sideways tilt.
    g.setGradientFill (ColourGradient (Colour (0x38ffffff), 0.0f, body.getY(), Colour (0x28000000), 0.0f, body.getBottom(), false));
    g.fillPath (bodyShape);

    // The first pair lies at x = 8 and its mirror at 66 - 6 = 60. The ridges stop 5 units short of
    // the body's top and bottom.
    for (float x = body.getX() + 6.0f; x < middle - 5.0f; x += 5.0f)
        for (auto rx : { x, body.getRight() - (x - body.getX()) })
        {
            g.setColour (Colour (0x40000000));
            g.fillRect (Rectangle<float> (rx, body.getY() + 5.0f, 1.0f, body.getHeight() - 10.0f));
            g.setColour (Colour (0x50ffffff));
            g.fillRect (Rectangle<float> (rx + 1.0f, body.getY() + 5.0f, 1.0f, body.getHeight() - 10.0f));
        }

    g.setColour (Colour (0x90202326));
    g.fillRect (Rectangle<float> (middle - 2.0f, body.getY(), 4.0f, body.getHeight()));
    g.setColour (Colour (0xffffffff));
    g.fillRect (Rectangle<float> (middle - 1.0f, body.getY(), 2.0f, body.getHeight()));

    g.setColour (Colour (0x90ffffff));
    g.drawRoundedRectangle (body.reduced (1.0f), 5.0f, 1.0f);
    g.setColour (Colour (0xff1c1e21));
    g.drawRoundedRectangle (body.reduced (0.3f), 6.0f, 0.8f);
    return canvas.image;
}

//==============================================================================
void drawChromeLettering (juce::Graphics& g, const juce::Path& letters, juce::Rectangle<float> barArea)
{
    // The bar is a parallelogram leaning forward like the letters. For drawLogo's area, 124 wide
    // from x = 6, the top edge runs from 10 to 130 and the bottom one from 6 to 126.
    Path bar;
    bar.startNewSubPath (barArea.getX() + 4.0f, barArea.getY());
    bar.lineTo (barArea.getRight(), barArea.getY());
    bar.lineTo (barArea.getRight() - 4.0f, barArea.getBottom());
    bar.lineTo (barArea.getX(), barArea.getBottom());
    bar.closeSubPath();

    // Letters and bar are joined so that they share one shadow and one rim; the chrome is then
    // filled separately for each.
    Path whole (letters);
    whole.addPath (bar);

    drawShadow (g, juce::DropShadow (Colour (0xe0000000), 3, { 1, 2 }), whole);

    // A dark rim under the chrome keeps the edges crisp on any ground.
    g.setColour (Colour (0xff0b0c0e));
    // The stroke is centred on the outline, and the chrome fill that follows covers its inner
    // half, so about 1 unit of rim stays visible outside.
    g.strokePath (whole, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved));

    // The gradient spans the given area, so the letters and the thin bar each show the full run of
    // tones. The close stops at 0.50 and 0.54 make the sharp dark horizon typical of chrome.
    auto chrome = [] (Rectangle<float> area) {
        ColourGradient c (Colour (0xfff7f9fb), 0.0f, area.getY(), Colour (0xffe4e8eb), 0.0f, area.getBottom(), false);
        c.addColour (0.30, Colour (0xffc3c9ce));
        c.addColour (0.50, Colour (0xff6d757c));
        c.addColour (0.54, Colour (0xff3b4147));
        c.addColour (0.62, Colour (0xff8e979e));
        c.addColour (0.85, Colour (0xffd2d7db));
        return c;
    };

    g.setGradientFill (chrome (letters.getBounds()));
    g.fillPath (letters);
    g.setGradientFill (chrome (bar.getBounds()));
    g.fillPath (bar);

    drawBevel (g, whole, Colour (0x90ffffff), Colour (0x60000000), { 0.0f, 1.2f });

    // An inlay of the accent colour along the bar.
    Path inlay;
    // Set in 9 units at both ends, beyond the 4-unit slant, so the inlay stays inside the bar.
    inlay.startNewSubPath (barArea.getX() + 9.0f, barArea.getCentreY() - 0.6f);
    inlay.lineTo (barArea.getRight() - 9.0f, barArea.getCentreY() - 0.6f);
    g.setColour (colours::teal.withAlpha (0.95f));
    g.strokePath (inlay, juce::PathStrokeType (1.4f));
    g.setColour (colours::tealLight.withAlpha (0.6f));
    g.strokePath (inlay, juce::PathStrokeType (0.6f), juce::AffineTransform::translation (0.0f, -0.4f));
}

juce::Image drawLogo (int scale)
{
    Canvas canvas (layout::logo.getWidth(), layout::logo.getHeight(), scale);

    // Lettering: bold, leaning forward, fitted above the underline bar.
    juce::GlyphArrangement glyphs;
    // The position and the font size are only provisional, as the path is scaled to its area
    // below; the size does not set the final height.
    glyphs.addLineOfText (boldFont (40.0f).withExtraKerningFactor (-0.02f), "Olvar", 0.0f, 0.0f);
    Path letters;
    glyphs.createPath (letters);
    // y grows downwards and the letters stand above the baseline at negative y, so the negative
    // factor moves their tops to the right: at y = -10 by 1.6. The lean comes before the fit, so
    // the fitted bounds already include it.
    letters.applyTransform (juce::AffineTransform::shear (-0.16f, 0.0f));
    const auto letterArea = Rectangle<float> (6.0f, 3.0f, 124.0f, 33.0f);
    // Keeps the letters' proportions, so either the width or the height sets the size and the rest
    // is centred. The area ends at y = 36, which leaves 4 units above the bar at 40.
    letters.applyTransform (letters.getTransformToScaleToFit (letterArea, true, juce::Justification::centred));

    drawChromeLettering (canvas.g, letters, { 6.0f, 40.0f, 124.0f, 5.0f });
    return canvas.image;
}
} // namespace olvar::art
