// The editor's look-and-feels: where each control's art goes (a fader cap along its slot, the
// power key's cell, the badge, the logo) and the sliders' colours.
#include "CustomLookAndFeel.h"

#include "EditorArt.h"

namespace art = olvar::art;

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos,
                                          const juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // The low quality matters only where the normal-size image is used, since art::draw raises it
    // inside its own saved state when it picks the twice-size one. The background call comes first
    // so that the cap would lie over anything drawn there.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

void CustomLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int, int, float, float, float,
                                                    const juce::Slider::SliderStyle, juce::Slider&)
{
    // The slots are part of the background image; nothing is drawn here.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
}

void CustomLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int, int, int, float sliderPos, float,
                                               float maxSliderPos, const juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // The radius is LookAndFeel_V4's, as this class does not override it. JUCE insets the slider's
    // travel by the same radius, so the sums below have to take it into account.
    const auto r = (float) getSliderThumbRadius (slider);

    if (style == juce::Slider::LinearVertical)
    {
        const auto half = (float) (art::editorSized (art::verticalCap).getHeight() / 2);
        // Maps sliderPos linearly to the cap's top edge, cut to a whole pixel. With maxSliderPos
        // 200, r 10 and a cap 40 high (half 20), the factor is 170 / 210, so sliderPos 105 gives
        // 85 - 10 = 75.
        const auto y = (int) (((maxSliderPos - half - r) / (r + maxSliderPos)) * sliderPos - r);
        art::drawAt (g, art::verticalCap, 0, y);
    }
    else
    {
        const auto width = (float) slider.getWidth();
        // Any style but LinearVertical lands here. t runs from 0 at r to 1 at width - r and then
        // scales the room the cap leaves free, which keeps the cap inside the slider. With width
        // 120, r 10 and a cap 30 wide, sliderPos 60 gives t 0.5 and x 45. The slider must be wider
        // than twice r.
        const auto t = (sliderPos - r) / (width - (r + r));
        const auto x = (int) (t * (float) (slider.getWidth() - art::editorSized (art::horizontalCap).getWidth()));
        art::drawAt (g, art::horizontalCap, x, 0);
    }
}

void CustomLookAndFeel_EnableBtn::drawTickBox (juce::Graphics& g, juce::Component&, float, float, float, float,
                                               bool ticked, bool, bool, bool)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    const auto key = art::editorSized (art::powerKey);
    const auto cellWidth = key.getWidth();
    // The two cells are stacked, unticked above ticked. An image of 30 by 40 gives cells of 30 by
    // 20, and ticked copies the one starting at y 20. The cell goes to the component's top left at
    // its own size, whatever box was asked for.
    const auto cellHeight = key.getHeight() / 2;
    art::draw (g, art::powerKey, { 0, 0, cellWidth, cellHeight }, { 0, ticked ? cellHeight : 0, cellWidth, cellHeight });
}

void CustomLookAndFeel_NoticationBtn::drawImageButton (juce::Graphics& g, juce::Image*, int, int, int, int,
                                                       const juce::Colour&, float, juce::ImageButton&)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    g.setColour (juce::Colours::red);
    // Disc and mark have fixed sizes, so the button needs at least 24 by 24 pixels or the badge is
    // clipped.
    g.fillEllipse (0.0f, 0.0f, 24.0f, 24.0f);

    juce::Path mark;
    // Both rectangles span x 10 to 14, centred on the disc's middle at 12. The bar ends at y 14
    // and the dot starts at 17, leaving a gap of 3.
    mark.addRectangle (10.0f, 4.0f, 4.0f, 10.0f);
    mark.addRectangle (10.0f, 17.0f, 4.0f, 4.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (mark);
}

void CustomLookAndFeel_LogoBtn::drawImageButton (juce::Graphics& g, juce::Image*, int imageX, int imageY, int imageW,
                                                  int imageH, const juce::Colour&, float imageOpacity, juce::ImageButton& button)
{
    // As JUCE's own image button drawing, without an overlay (the logo has none).
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Must come before the draw, which takes its opacity from the context. A disabled button at
    // opacity 1.0 is drawn at 0.3.
    g.setOpacity (button.isEnabled() ? imageOpacity : imageOpacity * 0.3f);
    art::draw (g, art::logo, { imageX, imageY, imageW, imageH }, art::editorSized (art::logo).getBounds());
}

void setupSquareLookAndFeelColours (juce::LookAndFeel& lookAndFeel)
{
    lookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
    lookAndFeel.setColour (juce::Slider::thumbColourId, juce::Colour (0xfff2f2f2));
    lookAndFeel.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour (juce::Slider::trackColourId, juce::Colours::black);
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    lookAndFeel.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    // The "on" colours are the "off" pair swapped: red button, white text. They are read back with
    // findColour, so these two lines must stay after the two that set the "off" colours.
    lookAndFeel.setColour (juce::TextButton::buttonOnColourId, lookAndFeel.findColour (juce::TextButton::textColourOffId));
    lookAndFeel.setColour (juce::TextButton::textColourOnId, lookAndFeel.findColour (juce::TextButton::buttonColourId));
}
