// The Standalone app's icon: the logo's initial on a small plate of the editor's brushed panel.

#include "Artwork.h"

namespace olvar::art
{
juce::Image drawAppIcon (int scale)
{
    constexpr int size = 64;
    Canvas canvas (size, size, scale);
    auto& g = canvas.g;

    // The plate, clear of the edges so its shadow fits.
    const auto plateArea = juce::Rectangle<float> (3.0f, 2.0f, 58.0f, 58.0f);
    juce::Path plate;
    plate.addRoundedRectangle (plateArea, 11.0f);

    drawShadow (g, juce::DropShadow (juce::Colour (0x90000000), 2, { 0, 1 }), plate);
    g.setGradientFill (juce::ColourGradient (colours::panel.brighter (0.15f), 0.0f, plateArea.getY(),
                                             colours::panelDark, 0.0f, plateArea.getBottom(), false));
    g.fillPath (plate);
    addBrushedTexture (canvas, plateArea.getSmallestIntegerContainer(), 0.06f, 0.025f, 57u);
    drawBevel (g, plate, juce::Colour (0x50ffffff), juce::Colour (0x90000000), { 0.0f, 1.0f });
    g.setColour (juce::Colour (0xff0b0c0e));
    g.strokePath (plate, juce::PathStrokeType (0.8f));

    // The initial, leaning as in the logo, over the logo's underline bar.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (boldFont (40.0f), "O", 0.0f, 0.0f);
    juce::Path letter;
    glyphs.createPath (letter);
    letter.applyTransform (juce::AffineTransform::shear (-0.16f, 0.0f));
    letter.applyTransform (letter.getTransformToScaleToFit ({ 14.0f, 10.0f, 36.0f, 31.0f }, true, juce::Justification::centred));

    drawChromeLettering (g, letter, { 13.0f, 45.0f, 38.0f, 5.0f });
    return canvas.image;
}
} // namespace olvar::art
