// The editor's face: every fixed graphic, lined up with the pieces drawn over it.

#include "Artwork.h"

#include <cmath>

namespace olvar::art
{
namespace
{
using juce::Colour;
using juce::ColourGradient;
using juce::Path;
using juce::Rectangle;

// The bar fills rows 0 to 69; the dark edge and the lip below it take rows 70 and 71.
constexpr int topBarHeight = 70;
// The band is 102 pixels high. It must hold the meter's bezel, which reaches from 394 to 470,
// eight pixels beyond the meter on each side.
constexpr int middleBandTop = 386, bottomPanelTop = 488;

Path roundedBox (Rectangle<float> area, float corner)
{
    Path p;
    p.addRoundedRectangle (area, corner);
    return p;
}

// The gradient runs over the shape's own bounds, so the two colours land exactly on its upper and
// lower edge whatever its height.
void fillVertical (juce::Graphics& g, const Path& shape, Colour top, Colour bottom)
{
    const auto b = shape.getBounds();
    g.setGradientFill (ColourGradient (top, 0.0f, b.getY(), bottom, 0.0f, b.getBottom(), false));
    g.fillPath (shape);
}

// An engraved line across the panel: a dark cut with light on its lower edge.
void drawGroove (juce::Graphics& g, int y, int x0, int x1)
{
    // The dark row is y and the light one y + 1, so the groove at 386 takes rows 386 and 387. x1
    // is exclusive.
    g.setColour (Colour (0xff0b0c0d));
    g.fillRect (x0, y, x1 - x0, 1);
    g.setColour (Colour (0x26ffffff));
    g.fillRect (x0, y + 1, x1 - x0, 1);
}

// The order matters: flat colours first, then the vignette, then the texture, which multiplies the
// brightness of what is already there. The thin lines come last, so that the streaks do not break
// them up.
void drawPanels (Canvas& canvas)
{
    auto& g = canvas.g;

    // The gradient starts at the bar's lower edge and not at 0, because the rows above are covered
    // next and would use up part of its range.
    g.setGradientFill (ColourGradient (Colour (0xff2d3134), 0.0f, (float) topBarHeight,
                                       Colour (0xff1f2224), 0.0f, (float) layout::editorHeight, false));
    g.fillAll();

    g.setGradientFill (ColourGradient (Colour (0xff191a1c), 0.0f, 0.0f, Colour (0xff101112), 0.0f, (float) topBarHeight, false));
    g.fillRect (0, 0, layout::editorWidth, topBarHeight);

    // The meter band sits a shade deeper than the panels around it.
    g.setColour (Colour (0x24000000));
    // Black at an alpha of 0x24, 36 of 255, takes about 14 percent of the brightness and lets the
    // panel's gradient show through.
    g.fillRect (0, middleBandTop, layout::editorWidth, bottomPanelTop - middleBandTop);

    // Darker towards the edges, as if lit from in front.
    ColourGradient vignette (Colour (0x00000000), (float) layout::editorWidth * 0.5f, (float) layout::editorHeight * 0.45f,
                             Colour (0x38000000), 0.0f, 0.0f, true);
    // The radius is the distance from the centre (175, 270) to the corner (0, 0), about 322
    // pixels. The lower corners are about 374 away, beyond the gradient's end, and so take the
    // full shade.
    g.setGradientFill (vignette);
    g.fillAll();

    // The two areas meet at row 70 without overlapping, since a shared strip would be textured
    // twice. Different seeds keep the bar's pattern from recurring in the panel.
    addBrushedTexture (canvas, { 0, 0, layout::editorWidth, topBarHeight }, 0.045f, 0.02f, 11u);
    addBrushedTexture (canvas, { 0, topBarHeight, layout::editorWidth, layout::editorHeight - topBarHeight }, 0.06f, 0.025f, 23u);

    // The bar's lower edge, then a thin lip where the panel begins.
    g.setColour (Colour (0xff050506));
    g.fillRect (0, topBarHeight, layout::editorWidth, 1);
    g.setColour (Colour (0x1affffff));
    g.fillRect (0, topBarHeight + 1, layout::editorWidth, 1);
    // The bar's shadow on the panel starts below the lip at row 72 and has faded out after seven
    // rows, at 79.
    g.setGradientFill (ColourGradient (Colour (0x50000000), 0.0f, (float) topBarHeight + 2.0f,
                                       Colour (0x00000000), 0.0f, (float) topBarHeight + 9.0f, false));
    g.fillRect (0, topBarHeight + 2, layout::editorWidth, 7);

    drawGroove (g, middleBandTop, 0, layout::editorWidth);
    drawGroove (g, bottomPanelTop, 0, layout::editorWidth);

    // Outer edge of the whole face.
    g.setColour (Colour (0xff050506));
    // The one-pixel frame lies inside the image. The highlight that follows is one pixel further
    // in and runs along the top and the left side, where the light comes from.
    g.drawRect (0, 0, layout::editorWidth, layout::editorHeight, 1);
    g.setColour (Colour (0x14ffffff));
    g.fillRect (1, 1, layout::editorWidth - 2, 1);
    g.fillRect (1, 1, 1, layout::editorHeight - 2);
}

//==============================================================================
void drawPowerRecess (juce::Graphics& g)
{
    // The key's image covers 44 pixels in the middle. The well is 55 wide, from 6.5 to 61.5, so a
    // rim of 5.5 pixels stays visible around the key.
    const auto well = layout::powerKey.toFloat().expanded (5.5f);
    const auto shape = roundedBox (well, 8.0f);

    g.setColour (Colour (0xff060607));
    g.fillPath (shape);
    // The shadow has to follow the fill, which would otherwise cover it, and the lit lower rim
    // goes on top. The slider lanes and slots are built in the same order.
    drawInnerShadow (g, shape, Colour (0xff000000), 4, { 0, 2 });
    drawLowerRim (g, well, 8.0f, Colour (0x30ffffff));
}

void drawReadoutWindow (juce::Graphics& g)
{
    // Exactly the area of the digits: four cells of 16 pixels from x 100, 64 by 22 in all. Bezel
    // and glass are grown from it, so they move along when the layout changes.
    const Rectangle<float> digits ((float) layout::readoutX, (float) layout::readoutY,
                                   (float) (layout::digitWidth * layout::readoutCells), (float) layout::digitHeight);
    // The bezel becomes 82 by 38 and the glass 74 by 30, which leaves a frame of four pixels on
    // each side.
    const auto bezel = digits.expanded (9.0f, 8.0f);
    const auto glass = digits.expanded (5.0f, 4.0f);

    const auto bezelShape = roundedBox (bezel, 5.0f);
    // Darker at the top than at the bottom, the reverse of a raised part, so the bezel seems to
    // slope inwards.
    fillVertical (g, bezelShape, Colour (0xff0a0a0b), Colour (0xff26292c));
    drawLowerRim (g, bezel, 5.0f, Colour (0x2cffffff));

    const auto glassShape = roundedBox (glass, 2.5f);
    fillVertical (g, glassShape, Colour (0xff120905), Colour (0xff080504));
    drawInnerShadow (g, glassShape, Colour (0xff000000), 3, { 0, 1 });

    // Unlit segments behind every cell, as a real display shows them.
    g.setColour (colours::segmentLit.withAlpha (0.045f));
    // The mask 0x7f has all seven segment bits set, which draws an 8. The cells start at x 100,
    // 116, 132 and 148, where the readout's digits go.
    for (int cell = 0; cell < layout::readoutCells; ++cell)
        g.fillPath (shapes::sevenSegments (0x7f),
                    juce::AffineTransform::translation (digits.getX() + (float) (cell * layout::digitWidth), digits.getY()));

    g.setColour (colours::printing.withAlpha (0.7f));
    // Centred nine pixels below the bezel, at y 61, so the small lettering still fits in the bar,
    // which ends at 70.
    g.fillPath (textOutline (boldFont (8.5f).withExtraKerningFactor (0.18f), "LEVEL", { digits.getCentreX(), bezel.getBottom() + 9.0f }));

    // A faint reflection on the upper half of the glass.
    juce::Graphics::ScopedSaveState state (g);
    // The clip keeps the reflection inside the glass's rounded corners. It lasts until the saved
    // state is restored at the end of the function, so anything drawn after this point would be
    // clipped too.
    g.reduceClipRegion (glassShape);
    g.setGradientFill (ColourGradient (Colour (0x12ffffff), 0.0f, glass.getY(),
                                       Colour (0x00ffffff), 0.0f, glass.getCentreY(), false));
    // The rectangle ends at the glass's centre line, where the gradient has reached zero, so no
    // edge is visible.
    g.fillRect (glass.withHeight (glass.getHeight() * 0.5f));
}

//==============================================================================
void drawLampWindow (juce::Graphics& g, juce::Point<int> lampPosition)
{
    // Position and size are those of the lamp's image, so that it fits over the unlit lens drawn
    // here.
    const Rectangle<float> lamp ((float) lampPosition.x, (float) lampPosition.y,
                                 (float) layout::lampWidth, (float) layout::lampHeight);
    // For the left lamp at (56, 80) the lens is 14 by 10 and the bezel 24 by 20. Half the height
    // as corner radius makes each of these shapes a capsule.
    const auto lens = lamp.reduced (2.0f);
    const auto bezel = lamp.expanded (3.0f);

    // The shadow is a capsule one pixel larger and moved down by 1.5, so it shows 2.5 pixels below
    // the bezel, one at the sides and nothing above.
    g.setColour (Colour (0x60000000));
    g.fillRoundedRectangle (bezel.translated (0.0f, 1.5f).expanded (1.0f), bezel.getHeight() * 0.5f);

    ColourGradient chrome (Colour (0xffd9dee2), 0.0f, bezel.getY(), Colour (0xff2a2e31), 0.0f, bezel.getBottom(), false);
    chrome.addColour (0.5, Colour (0xff7c8389));
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (bezel, bezel.getHeight() * 0.5f);

    // One pixel larger than the lens on each side, which leaves a dark ring between glass and
    // chrome.
    const auto cavity = lamp.reduced (1.0f);
    g.setColour (Colour (0xff0b0504));
    g.fillRoundedRectangle (cavity, cavity.getHeight() * 0.5f);

    // The unlit lens: dark amber glass with a small reflection.
    ColourGradient glassFill (Colour (0xff4a220c), lens.getCentreX(), lens.getCentreY(),
                              Colour (0xff1a0b05), lens.getRight(), lens.getBottom(), true);
    // The gradient is radial, from the lens's centre to the corner of its bounds, so the glass
    // darkens towards the rim.
    g.setGradientFill (glassFill);
    g.fillRoundedRectangle (lens, lens.getHeight() * 0.5f);
    g.setColour (Colour (0x38ffffff));
    g.fillRoundedRectangle (Rectangle<float> (lens.getWidth() * 0.55f, 2.0f).withCentre ({ lens.getCentreX(), lens.getY() + 2.2f }), 1.0f);
}

// A tall X brace in the accent colour with the overload lamp in a plate at its top.
void drawCrossBrace (juce::Graphics& g, juce::Point<int> lampPosition)
{
    // The brace is centred under its lamp: the left one at 56 + 9 = 65, the right one at 276 + 9 =
    // 285.
    const auto centreX = (float) lampPosition.x + (float) layout::lampWidth * 0.5f;
    // The arms lean 42 pixels sideways over a height of 267. With its feet the brace ends at 371,
    // above the meter band at 386.
    const float top = 99.0f, bottom = 366.0f, halfWidth = 21.0f, bar = 10.0f;

    // The centre lines are kept as well as their stroked outlines: the outlines are for the fill,
    // shadow and bevel, the lines for the grooves drawn later.
    Path one;
    one.startNewSubPath (centreX - halfWidth, top);
    one.lineTo (centreX + halfWidth, bottom);
    Path two;
    two.startNewSubPath (centreX + halfWidth, top);
    two.lineTo (centreX - halfWidth, bottom);
    // Butt ends stop at the line's end instead of running on past it, and the plates then cover
    // the slanted cuts.
    juce::PathStrokeType stroke (bar, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    Path strokedOne, strokedTwo;
    stroke.createStrokedPath (strokedOne, one);
    stroke.createStrokedPath (strokedTwo, two);
    // Both outlines go into one path. Its non-zero winding keeps the crossing filled, where the
    // even-odd rule would cut a hole.
    Path arms (strokedOne);
    arms.addPath (strokedTwo);

    // Feet: plates across the ends of the arms.
    const auto topPlate = Rectangle<float> (centreX - halfWidth - 8.0f, top - 5.0f, (halfWidth + 8.0f) * 2.0f, 7.0f);
    // The upper plate spans y 94 to 101 and the lower one 364 to 371, each overlapping the arms'
    // ends by two pixels.
    const auto bottomPlate = topPlate.withY (bottom - 2.0f);
    Path plates;
    plates.addRoundedRectangle (topPlate, 3.0f);
    plates.addRoundedRectangle (bottomPlate, 3.0f);

    // Arms and plates are joined for the shadow alone. As one shape they cast a single shadow on
    // the panel and none on each other.
    Path whole (arms);
    whole.addPath (plates);

    drawShadow (g, juce::DropShadow (Colour (0xb0000000), 5, { 1, 3 }), whole);

    // Lit from the upper left; the far ends fall into shade.
    ColourGradient tealFill (colours::tealLight.interpolatedWith (colours::teal, 0.55f), centreX - halfWidth, top,
                             colours::tealDark, centreX + halfWidth, bottom, false);
    tealFill.addColour (0.35, colours::teal);
    g.setGradientFill (tealFill);
    g.fillPath (arms);

    // Painted after the arms, to hide their ends. Each plate has its own gradient; one across the
    // whole brace would leave both nearly flat in colour.
    for (auto plate : { topPlate, bottomPlate })
    {
        g.setGradientFill (ColourGradient (colours::tealLight.interpolatedWith (colours::teal, 0.4f), 0.0f, plate.getY(),
                                           colours::tealDark, 0.0f, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 3.0f);
    }

    // Machined edges and a groove down the middle of each arm.
    drawBevel (g, arms, Colour (0x70ffffff), Colour (0x80000000), { 1.2f, 1.2f });
    drawBevel (g, plates, Colour (0x70ffffff), Colour (0x80000000), { 1.0f, 1.0f });
    for (const auto* arm : { &one, &two })
    {
        // A dark line with a thinner light one 1.2 pixels to its right looks like a cut whose far
        // wall catches the light.
        g.setColour (Colour (0x90052421));
        g.strokePath (*arm, juce::PathStrokeType (1.4f));
        g.setColour (Colour (0x30ffffff));
        g.strokePath (*arm, juce::PathStrokeType (0.8f), juce::AffineTransform::translation (1.2f, 0.0f));
    }

    // The boss where the arms cross.
    const juce::Point<float> crossing (centreX, (top + bottom) * 0.5f);
    // The dark disc is 20 pixels wide under a boss of 17, so 1.5 pixels remain around it as an
    // outline. For the left brace the centre is (65, 232.5).
    g.setColour (Colour (0xff052421));
    g.fillEllipse (Rectangle<float> (20.0f, 20.0f).withCentre (crossing));
    ColourGradient boss (colours::tealLight, crossing.x - 8.0f, crossing.y - 8.0f, colours::tealDark, crossing.x + 8.0f, crossing.y + 8.0f, false);
    g.setGradientFill (boss);
    g.fillEllipse (Rectangle<float> (17.0f, 17.0f).withCentre (crossing));
    drawScrew (g, crossing, 5.0f, 0.6f);

    // Rivets on the feet.
    for (auto plate : { topPlate, bottomPlate })
        for (auto x : { plate.getX() + 5.0f, plate.getRight() - 5.0f })
        {
            // On the left brace the rivets sit at x 41 and 89, clear of the lamp's bezel, which
            // spans 53 to 77. The dark disc under each leaves an edge of 0.6 pixels.
            const juce::Point<float> c (x, plate.getCentreY());
            g.setColour (Colour (0xff052421));
            g.fillEllipse (Rectangle<float> (4.4f, 4.4f).withCentre (c));
            g.setGradientFill (ColourGradient (Colour (0xffc8d2d6), c.x - 1.5f, c.y - 1.5f, Colour (0xff3d4448), c.x + 1.5f, c.y + 1.5f, false));
            g.fillEllipse (Rectangle<float> (3.2f, 3.2f).withCentre (c));
        }

    // Last, because the bezel reaches down to y 97 and has to lie over the upper plate, which
    // begins at 94.
    drawLampWindow (g, lampPosition);
}

//==============================================================================
void drawVerticalSlot (juce::Graphics& g)
{
    const auto slider = layout::mainSlider.toFloat();
    const auto centreX = slider.getCentreX();
    // The lines are where the middle of the cap stands at the ends of its travel, not the ends of
    // the slider. Were the cap's top 10 pixels into the slider, the line would be at 92 + 10 + 37
    // = 139. Value 1 is at the top, so firstLine is the smaller one.
    const auto firstLine = (float) (layout::mainSlider.getY() + layout::verticalCapTop (1.0) + layout::verticalCapHeight / 2);
    const auto lastLine = (float) (layout::mainSlider.getY() + layout::verticalCapTop (0.0) + layout::verticalCapHeight / 2);

    // A recessed lane, then the slot the fader runs in.
    const auto lane = Rectangle<float> (centreX - 15.0f, firstLine - 22.0f, 30.0f, lastLine - firstLine + 44.0f);
    const auto laneShape = roundedBox (lane, 6.0f);
    g.setColour (Colour (0x40000000));
    g.fillPath (laneShape);
    drawInnerShadow (g, laneShape, Colour (0x90000000), 3, { 0, 1 });
    drawLowerRim (g, lane, 6.0f, Colour (0x1effffff));

    // Narrower than the lane and ten pixels longer than the travel at each end, so the slot seems
    // to run on beneath the cap.
    const auto slot = Rectangle<float> (centreX - 4.0f, firstLine - 10.0f, 8.0f, lastLine - firstLine + 20.0f);
    const auto slotShape = roundedBox (slot, 4.0f);
    g.setColour (Colour (0xff020202));
    g.fillPath (slotShape);
    drawInnerShadow (g, slotShape, Colour (0xff000000), 2, { 0, 1 });
    drawLowerRim (g, slot, 4.0f, Colour (0x38ffffff));

    // Index marks at every eighth of the travel, long ones at the ends and the middle.
    for (int step = 0; step <= 8; ++step)
    {
        // Step 0 is value 1 at the top and step 8 is value 0. Taking each position from
        // verticalCapTop keeps the marks level with the cap's middle. Dividing by 8.0 avoids
        // integer division, which would give 0 for the first eight steps.
        const auto y = layout::mainSlider.getY() + layout::verticalCapTop (1.0 - step / 8.0) + layout::verticalCapHeight / 2;
        // True for steps 0, 4 and 8.
        const auto major = step % 4 == 0;
        const auto length = major ? 22 : 13;
        g.setColour (colours::printing.withAlpha (major ? 0.9f : 0.55f));
        // The left marks end at x 126, six pixels from the slider, and grow outwards to 104 or
        // 113; the right ones start at 222. Two rows from y - 1 put the cap's middle line at the
        // mark's centre.
        g.fillRect (layout::mainSlider.getX() - 6 - length, y - 1, length, 2);
        g.fillRect (layout::mainSlider.getRight() + 6, y - 1, length, 2);
    }

    const auto font = boldFont (10.0f);
    // At x 97, beyond the long marks, which begin at 104. The right-hand labels keep the same 35
    // pixels from the slider.
    const auto labelX = (float) layout::mainSlider.getX() - 35.0f;
    g.setColour (colours::printing.withAlpha (0.8f));
    // The last label is given as UTF-8 bytes, so the strings must go through fromUTF8; the plain
    // String constructor expects ASCII.
    const char* labels[] = { "+", "0", "\xe2\x80\x93" };
    for (int i = 0; i < 3; ++i)
    {
        // Values 1, 0.5 and 0, so each label stands beside one of the long marks.
        const auto y = (float) (layout::mainSlider.getY() + layout::verticalCapTop (1.0 - i * 0.5) + layout::verticalCapHeight / 2);
        g.fillPath (textOutline (font, juce::String::fromUTF8 (labels[i]), { labelX, y }));
        g.fillPath (textOutline (font, juce::String::fromUTF8 (labels[i]), { (float) layout::mainSlider.getRight() + 35.0f, y }));
    }
}

//==============================================================================
void drawCaptionPlate (juce::Graphics& g, juce::Point<float> centre, const juce::String& text)
{
    const auto plate = Rectangle<float> (58.0f, 22.0f).withCentre (centre);

    g.setColour (Colour (0x90000000));
    // Drawn before the plate, which covers all but a thin edge, widest below at 2.3 pixels.
    g.fillRoundedRectangle (plate.translated (0.0f, 1.5f).expanded (0.8f), 3.0f);

    ColourGradient metal (Colour (0xffd3d7da), 0.0f, plate.getY(), Colour (0xff8c9296), 0.0f, plate.getBottom(), false);
    metal.addColour (0.5, Colour (0xffb3b8bc));
    g.setGradientFill (metal);
    g.fillRoundedRectangle (plate, 3.0f);
    g.setColour (Colour (0x80ffffff));
    // The highlight is shortened by the corner radius at both ends, so that it does not stick out
    // past the rounding.
    g.fillRect (plate.reduced (3.0f, 0.0f).withHeight (1.0f).translated (0.0f, 0.5f));
    g.setColour (Colour (0x90202326));
    g.drawRoundedRectangle (plate, 3.0f, 0.8f);

    // Engraved lettering: a light lower edge under dark ink.
    const auto lettering = textOutline (boldFont (11.5f).withExtraKerningFactor (0.12f), text, centre);
    // The light copy is 0.7 pixels lower and painted first; the dark one then covers it except
    // along the letters' lower edges.
    g.setColour (Colour (0x90ffffff));
    g.fillPath (lettering, juce::AffineTransform::translation (0.0f, 0.7f));
    g.setColour (Colour (0xff1a1c1e));
    g.fillPath (lettering);

    // The slot's angle is derived from the position, so the screws do not all line up, yet each
    // run gives the same image.
    for (auto x : { plate.getX() + 5.0f, plate.getRight() - 5.0f })
        drawScrew (g, { x, centre.y }, 2.2f, x * 0.37f);
}

void drawMakersMark (juce::Graphics& g, juce::Point<float> centre)
{
    // A dark half-disc with a small peak-and-wave mark.
    const auto radius = shapes::meterBadgeRadius();
    Path disc;
    // JUCE measures these angles clockwise from the top, so minus to plus a quarter turn is the
    // upper half of the circle. Closing the path adds the flat base through the centre.
    disc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    disc.closeSubPath();
    g.setColour (Colour (0xff1a2b24));
    g.fillPath (disc);
    g.setColour (Colour (0x40ffffff));
    g.strokePath (disc, juce::PathStrokeType (0.6f));

    Path mark;
    // The points are offsets from the middle of the base. Their heights lie between 1.5 and 7.5
    // pixels above it, which keeps the line off the flat edge.
    mark.startNewSubPath (centre.x - 6.0f, centre.y - 1.5f);
    mark.lineTo (centre.x - 3.0f, centre.y - 4.5f);
    mark.lineTo (centre.x - 0.5f, centre.y - 2.0f);
    mark.lineTo (centre.x + 2.2f, centre.y - 7.5f);
    mark.lineTo (centre.x + 6.0f, centre.y - 1.5f);
    g.setColour (colours::lcdFace);
    g.strokePath (mark, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

// Built from the outside in, each layer leaving a border of the one before: shadow, bezel, frame,
// face, segments, mark and finally the shading on the glass.
void drawMeterWindow (Canvas& canvas)
{
    auto& g = canvas.g;
    const auto face = layout::meter.toFloat();
    // Around the face of 79 by 60 the frame shows four pixels wide, and the bezel another four
    // outside it.
    const auto frame = face.expanded (4.0f);
    const auto bezel = face.expanded (8.0f);

    g.setColour (Colour (0x80000000));
    g.fillRoundedRectangle (bezel.translated (0.0f, 2.0f).expanded (1.0f), 6.0f);
    const auto bezelShape = roundedBox (bezel, 5.0f);
    ColourGradient bezelFill (Colour (0xff50565b), 0.0f, bezel.getY(), Colour (0xff17191b), 0.0f, bezel.getBottom(), false);
    g.setGradientFill (bezelFill);
    g.fillPath (bezelShape);
    g.setColour (Colour (0x40ffffff));
    // Moved in by half a pixel, so the line of 0.8 stays within the bezel's edge.
    g.drawRoundedRectangle (bezel.reduced (0.5f), 5.0f, 0.8f);

    const auto frameShape = roundedBox (frame, 3.0f);
    fillVertical (g, frameShape, Colour (0xff0c1f14), Colour (0xff1d4129));
    drawInnerShadow (g, frameShape, Colour (0xff000000), 2, { 0, 1 });

    g.setGradientFill (ColourGradient (colours::lcdFace, 0.0f, face.getY(), colours::lcdFaceShade, 0.0f, face.getBottom(), false));
    g.fillRect (face);
    // No streaks, as the face is not brushed metal, just a fine grain. This must come before the
    // segments are drawn, or they would be grained as well.
    addBrushedTexture (canvas, layout::meter, 0.0f, 0.018f, 41u);

    // The segments' ghosts: the face shows where they are before they light.
    g.setColour (colours::meterInk.withAlpha (0.07f));
    // The same function also shapes segments for other images, so the ghosts take their geometry
    // from there instead of from a copy. It fills with whatever colour is set, here the ink at 7
    // percent.
    for (int side = 0; side < 2; ++side)
        for (int segment = 0; segment < 4; ++segment)
            shapes::fillMeterSegment (g, side, segment, face.getPosition());

    // A pivot dot where the segments meet.
    const auto centre = face.getPosition() + juce::Point<float> (39.5f, 30.0f);
    g.setColour (colours::meterInk.withAlpha (0.35f));
    g.fillEllipse (Rectangle<float> (2.4f, 2.4f).withCentre (centre));

    // The badge's centre is given in window coordinates, so the face's position has to be added.
    drawMakersMark (g, face.getPosition() + shapes::meterBadgeCentre());

    // Depth under the frame and a faint sheen across the glass.
    drawInnerShadow (g, roundedBox (face, 0.5f), Colour (0xa0000000), 3, { 0, 1 });
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (layout::meter);
    // A slanted patch 52 pixels wide at the top and 22 at the bottom, faint enough for the face to
    // show through.
    Path sheen;
    sheen.startNewSubPath (face.getX(), face.getY());
    sheen.lineTo (face.getX() + 52.0f, face.getY());
    sheen.lineTo (face.getX() + 22.0f, face.getBottom());
    sheen.lineTo (face.getX(), face.getBottom());
    sheen.closeSubPath();
    g.setColour (Colour (0x14ffffff));
    g.fillPath (sheen);
}

//==============================================================================
void drawBracket (juce::Graphics& g, float x, float top, float bottom, bool opensRight)
{
    // x is the outer side of the spine and the arms reach 12 pixels from it, to the right or, with
    // flip at -1, to the left. The left bracket at 19 thus ends at 31 and the right one at 330
    // ends at 318, exactly the slider's two sides.
    const float thickness = 5.0f, arm = 12.0f;
    const auto flip = opensRight ? 1.0f : -1.0f;

    // One outline, so edges and bevels have no seams where the arms meet the spine.
    Path outline;
    outline.startNewSubPath (x, top);
    outline.lineTo (x + flip * arm, top);
    outline.lineTo (x + flip * arm, top + thickness);
    outline.lineTo (x + flip * thickness, top + thickness);
    outline.lineTo (x + flip * thickness, bottom - thickness);
    outline.lineTo (x + flip * arm, bottom - thickness);
    outline.lineTo (x + flip * arm, bottom);
    outline.lineTo (x, bottom);
    outline.closeSubPath();
    // Rounds the inner corners as well as the outer ones. Shadow, fill and bevel then use this one
    // shape, so they agree along the edge.
    const auto bracket = outline.createPathWithRoundedCorners (1.5f);

    // The offset is not mirrored with the bracket, since the light falls from the upper left on
    // both.
    drawShadow (g, juce::DropShadow (Colour (0xb0000000), 4, { 1, 2 }), bracket);
    ColourGradient tealFill (colours::tealLight.interpolatedWith (colours::teal, 0.5f), 0.0f, top,
                             colours::tealDark, 0.0f, bottom, false);
    tealFill.addColour (0.3, colours::teal);
    g.setGradientFill (tealFill);
    g.fillPath (bracket);
    drawBevel (g, bracket, Colour (0x70ffffff), Colour (0x80000000), { 1.0f, 1.0f });
}

void drawHorizontalSlot (juce::Graphics& g)
{
    const auto slider = layout::pitchSlider;
    const auto centreY = (float) slider.getCentreY();
    // The middle of the cap in whole pixels: slider's left, the cap's offset for the value and
    // half its width. An offset of 0 would give 31 + 0 + 34 = 65.
    const auto capCentre = [&] (double value) {
        return slider.getX() + layout::horizontalCapLeft (value) + layout::horizontalCapWidth / 2;
    };
    const auto first = (float) capCentre (0.0), last = (float) capCentre (1.0);

    // Eighteen pixels beyond the cap's middle at both ends, and 26 high, so the lane stays within
    // the slider's 36.
    const auto lane = Rectangle<float> (first - 18.0f, centreY - 13.0f, last - first + 36.0f, 26.0f);
    const auto laneShape = roundedBox (lane, 6.0f);
    g.setColour (Colour (0x40000000));
    g.fillPath (laneShape);
    drawInnerShadow (g, laneShape, Colour (0x90000000), 3, { 0, 1 });
    drawLowerRim (g, lane, 6.0f, Colour (0x1effffff));

    const auto slot = Rectangle<float> (first - 6.0f, centreY - 4.0f, last - first + 12.0f, 8.0f);
    const auto slotShape = roundedBox (slot, 4.0f);
    g.setColour (Colour (0xff020202));
    g.fillPath (slotShape);
    drawInnerShadow (g, slotShape, Colour (0xff000000), 2, { 0, 1 });
    drawLowerRim (g, slot, 4.0f, Colour (0x38ffffff));

    for (int step = 0; step <= 8; ++step)
    {
        // Here step 0 is value 0 on the left, whereas the vertical scale counts down from value 1.
        const auto x = capCentre (step / 8.0);
        const auto major = step % 4 == 0;
        const auto length = major ? 7 : 4;
        g.setColour (colours::printing.withAlpha (major ? 0.9f : 0.55f));
        // Marks above the slider end at y 518 and those below start at 558, two pixels clear of
        // it, both growing outwards. They are shorter than the fader's because the brackets leave
        // little height.
        g.fillRect (x - 1, slider.getY() - 2 - length, 2, length);
        g.fillRect (x - 1, slider.getBottom() + 2, 2, length);
    }

    // Both span y 508 to 568, twelve pixels beyond the slider, which encloses the marks: the long
    // ones reach from 511 to 565.
    drawBracket (g, (float) slider.getX() - 12.0f, (float) slider.getY() - 12.0f, (float) slider.getBottom() + 12.0f, true);
    drawBracket (g, (float) slider.getRight() + 12.0f, (float) slider.getY() - 12.0f, (float) slider.getBottom() + 12.0f, false);

    const auto font = boldFont (9.0f).withExtraKerningFactor (0.14f);
    g.setColour (colours::printing.withAlpha (0.75f));
    // Centred under the ends of the cap's travel at y 577, below the brackets, whose lower edge is
    // at 568.
    g.fillPath (textOutline (font, "LOW", { (float) capCentre (0.0), (float) slider.getBottom() + 21.0f }));
    g.fillPath (textOutline (font, "HIGH", { (float) capCentre (1.0), (float) slider.getBottom() + 21.0f }));
}
} // namespace

// The panels come first because they fill the whole image; the other parts are laid over them.
// Everything is given in editor pixels, and the canvas turns these into image pixels, so no part
// has to know the scale unless it touches pixels itself.
juce::Image drawBackground (int scale)
{
    Canvas canvas (layout::editorWidth, layout::editorHeight, scale);
    auto& g = canvas.g;

    drawPanels (canvas);
    drawPowerRecess (g);
    drawReadoutWindow (g);

    drawCrossBrace (g, layout::leftLamp);
    drawCrossBrace (g, layout::rightLamp);
    drawVerticalSlot (g);

    drawMeterWindow (canvas);
    const auto meterCentreY = (float) layout::meter.getCentreY();
    // Measured from the meter's middle at x 174.5, this puts the plates' centres at 91 and 258.
    // The plates are 58 wide and the bezel spans 127 to 222, which leaves a gap of seven pixels on
    // both sides.
    const auto offset = 83.5f;
    drawCaptionPlate (g, { (float) layout::meter.getX() + 39.5f - offset, meterCentreY }, "LOW");
    drawCaptionPlate (g, { (float) layout::meter.getX() + 39.5f + offset, meterCentreY }, "HIGH");

    drawHorizontalSlot (g);

    // Fourteen pixels from the sides and the bottom, and sixteen below the top bar. The angle
    // mixes x and y, so the four slots differ: 5.84 for the first screw and 41.26 for the one
    // across from it.
    for (auto corner : { juce::Point<float> (14.0f, 86.0f), juce::Point<float> (336.0f, 86.0f),
                         juce::Point<float> (14.0f, 586.0f), juce::Point<float> (336.0f, 586.0f) })
        drawScrew (g, corner, 4.5f, corner.x * 0.11f + corner.y * 0.05f);

    // A juce::Image is a counted reference to its pixels, so they stay alive after the canvas is
    // gone.
    return canvas.image;
}
} // namespace olvar::art
