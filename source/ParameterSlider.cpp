// The editor's slider and its arrow keys.
#include "ParameterSlider.h"

// Listeners hear the value synchronously, so their change falls between the start and end of the
// drag that the scoped notification announces.
bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    const auto up = key == juce::KeyPress::upKey || key == juce::KeyPress::rightKey;
    const auto down = key == juce::KeyPress::downKey || key == juce::KeyPress::leftKey;

    if (key.getModifiers().isAnyModifierKeyDown() || ! (up || down))
        return juce::Slider::keyPressed (key);

    const auto target = juce::jlimit (getMinimum(), getMaximum(), getValue() + (up ? getInterval() : -getInterval()));

    // At either end the clamp returns the current value: no empty gesture, yet the key counts as
    // handled.
    if (target != getValue())
    {
        const ScopedDragNotification gesture (*this);
        setValue (target, juce::sendNotificationSync);
    }

    return true;
}
