/*
 * Gives the editor tests their common tools: settling the processor's update check, counting what
 * the host is told, and finding dialogs and their buttons. A test adds HostNotifications to the
 * processor as a listener, clears it once its starting values are set, and then reads the arrays
 * by parameter index.
 */
#pragma once

#include "EditorPictures.h"
#include "MessagePump.h"
#include "PluginEditor.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// Lets the processor's own update check finish, so a test can set the flag without the
// check's result overwriting it.
inline void finishUpdateCheck (OlvarAudioProcessor& processor)
{
    // False once the thread has been joined, so a second call does nothing. join() blocks until
    // the check has ended.
    if (processor.updateThread.joinable())
        processor.updateThread.join();
}

// Counts the host-side notifications a processor sends, per parameter index.
struct HostNotifications : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        ++changes[index];
        lastValue[index] = value;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    void reset()
    {
        std::fill (std::begin (changes), std::end (changes), 0);
        std::fill (std::begin (begins), std::end (begins), 0);
        std::fill (std::begin (ends), std::end (ends), 0);
        std::fill (std::begin (lastValue), std::end (lastValue), 0.0f);
    }

    // The index is used unchecked, so a processor with more than eight parameters needs larger
    // arrays.
    int changes[8] {};
    int begins[8] {};
    int ends[8] {};
    float lastValue[8] {};
};

// Desktop components are top-level windows; dialogs that are closed but not yet deleted are
// skipped.
inline std::vector<juce::AlertWindow*> visibleAlertWindows()
{
    std::vector<juce::AlertWindow*> windows;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); window != nullptr && window->isVisible())
            windows.push_back (window);

    return windows;
}

// Looks at direct children and compares the full text; null if none matches.
inline juce::TextButton* findButton (juce::Component& window, const juce::String& text)
{
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}
