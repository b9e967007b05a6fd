// The editor's slider: a juce::Slider that moves one step per arrow key as one host gesture.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A slider bound to a parameter: an arrow key moves it one step, as one host gesture like a
// drag (JUCE 7.0.5's slider moves on arrow keys without announcing a gesture).
class ParameterSlider : public juce::Slider
{
public:
    bool keyPressed (const juce::KeyPress&) override;
};
