// The editor's look-and-feels: the sliders drawn with the fader caps, the power key, the update
// badge and the logo button, and the colours of the sliders' look-and-feel.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Sliders drawn with the fader-cap images; the slots are part of the background.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~CustomLookAndFeel() override = default;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                     float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                     juce::Slider&) override;
    void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                juce::Slider&) override;
};

// The power key: one of two image cells, lit when ticked.
class CustomLookAndFeel_EnableBtn : public juce::LookAndFeel_V4
{
public:
    ~CustomLookAndFeel_EnableBtn() override = default;

    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float width, float height, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The update badge: a red disc with a white exclamation mark, whatever image the button holds.
class CustomLookAndFeel_NoticationBtn : public juce::LookAndFeel_V4
{
public:
    ~CustomLookAndFeel_NoticationBtn() override = default;

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};

// The logo button: the logo image drawn at the screen's density, whatever image the button holds.
class CustomLookAndFeel_LogoBtn : public juce::LookAndFeel_V4
{
public:
    ~CustomLookAndFeel_LogoBtn() override = default;

    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
};

void setupSquareLookAndFeelColours (juce::LookAndFeel& lookAndFeel);
