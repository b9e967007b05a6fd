// The editor as a screen reader and a keyboard see it, through JUCE's accessibility handlers.

#include "EditorTestSupport.h"

namespace
{
// Positions in the HostNotifications arrays, so they have to match the index the processor passes
// to its listeners for each parameter.
constexpr int enableIndex = 0, mainIndex = 1, pitchIndex = 2;

// Keeps a real editor in a desktop window and a counting host listener on the processor. Tests act
// through the accessibility handlers or key presses, call timerCallback() by hand where a
// parameter change has to reach the controls, and read the counts from host.
class EditorAccessibilityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        finishUpdateCheck (processor);
        editor = std::make_unique<OlvarAudioProcessorEditor> (processor);

        // JUCE gives a component an accessibility handler only once it is inside a window.
        editor->addToDesktop (0);
        editor->setVisible (true);
        // One tick by hand brings the controls in line with the parameters. The listener is added
        // after it, so nothing sent during set-up is counted.
        editor->timerCallback();
        processor.addListener (&host);
    }

    void TearDown() override
    {
        // Members are destroyed in reverse order, host before processor, so the processor would be
        // left with a dangling listener without this line.
        processor.removeListener (&host);
        editor.reset();
        pumpMessages (20);
    }

    // The component has to be inside the editor's window by now. The reference belongs to the
    // component and must not outlive it.
    juce::AccessibilityHandler& handlerOf (juce::Component& component)
    {
        auto* handler = component.getAccessibilityHandler();
        EXPECT_NE (handler, nullptr) << component.getName();
        return *handler;
    }

    // Asks the editor's own handler for its children, which is the way a screen reader walks the
    // window. A hidden component is missing from that list, and the badge test depends on this.
    juce::StringArray titlesAScreenReaderFinds()
    {
        juce::StringArray titles;

        for (auto* child : handlerOf (*editor).getChildren())
            titles.add (child->getTitle());

        return titles;
    }

    // Counts the gestures since the last host.reset(). Equal begins and ends show that no gesture
    // was left open; the begins alone are then the number of gestures.
    int gesturesOn (int index) const
    {
        EXPECT_EQ (host.begins[index], host.ends[index]) << "parameter " << index;
        return host.begins[index];
    }

    OlvarAudioProcessor processor;
    std::unique_ptr<OlvarAudioProcessorEditor> editor;
    HostNotifications host;
};
} // namespace

// The badge is in the table although it is still hidden: its handler is fetched from the component
// directly, not through the editor's children.
TEST_F (EditorAccessibilityTest, EveryControlHasATitleARoleAndADescription)
{
    struct Control
    {
        juce::Component* component;
        const char* title;
        juce::AccessibilityRole role;
    };

    const Control controls[] = {
        { &editor->enableButton, "Enable", juce::AccessibilityRole::toggleButton },
        { &editor->mainSlider, "Level", juce::AccessibilityRole::slider },
        { &editor->pitchSlider, "Pitch", juce::AccessibilityRole::slider },
        { &editor->logoButton, "About Olvar", juce::AccessibilityRole::button },
        { &editor->notificationButton, "Update available", juce::AccessibilityRole::button },
    };

    for (const auto& control : controls)
    {
        SCOPED_TRACE (control.title);
        auto& handler = handlerOf (*control.component);
        EXPECT_EQ (handler.getTitle(), control.title);
        EXPECT_EQ (handler.getRole(), control.role);
        // A lower bound leaves the wording free to change. The longest title, "Update available",
        // has 16 characters, so a description that merely repeats a title fails.
        EXPECT_GT (handler.getDescription().length(), 20);
    }

    // The power key reads as a switch with its state.
    auto& key = handlerOf (editor->enableButton);
    // Relies on the enable parameter being on by default.
    EXPECT_TRUE (key.getCurrentState().isCheckable());
    EXPECT_TRUE (key.getCurrentState().isChecked());
    ASSERT_NE (key.getValueInterface(), nullptr);
    EXPECT_EQ (key.getValueInterface()->getCurrentValueAsString(), "On");

    // The parameter changes on the processor's side and the button follows at the tick. The
    // handler reference from above is kept, so state and text have to be read from the button at
    // the time of asking.
    processor.enableParam->setValueNotifyingHost (0.0f);
    editor->timerCallback();
    EXPECT_FALSE (key.getCurrentState().isChecked());
    EXPECT_EQ (key.getValueInterface()->getCurrentValueAsString(), "Off");
}

TEST_F (EditorAccessibilityTest, TheBadgeIsFoundOnlyWhileItIsShown)
{
    auto titles = titlesAScreenReaderFinds();

    for (const auto* title : { "Enable", "Level", "Pitch", "About Olvar" })
        EXPECT_TRUE (titles.contains (title)) << title << " in " << titles.joinIntoString (", ");

    EXPECT_FALSE (titles.contains ("Update available"));

    // The flag alone does not show the badge; the tick turns it into visibility. The titles are
    // then collected again because the array is a copy from before.
    processor.updateAvailable = true;
    editor->timerCallback();
    ASSERT_TRUE (editor->notificationButton.isVisible());
    titles = titlesAScreenReaderFinds();
    EXPECT_TRUE (titles.contains ("Update available")) << titles.joinIntoString (", ");
}

// Both sliders read on the readout's scale: the level as the readout shows it, the balance
// from -100 (low bands only) to 100 (high bands only).
TEST_F (EditorAccessibilityTest, SlidersReadTheirValuesOnTheReadoutsScale)
{
    struct Reading
    {
        float value;
        const char* text;
    };

    for (auto* slider : { &editor->mainSlider, &editor->pitchSlider })
    {
        auto* parameter = slider == &editor->mainSlider ? processor.mainParam : processor.pitchParam;
        auto* value = handlerOf (*slider).getValueInterface();
        ASSERT_NE (value, nullptr);

        // Range and text use different scales: the numeric range is the parameter's own 0 to 1 in
        // steps of 0.001, while the text runs from -100 to 100.
        const auto range = value->getRange();
        EXPECT_EQ (range.getMinimumValue(), 0.0);
        EXPECT_EQ (range.getMaximumValue(), 1.0);
        EXPECT_DOUBLE_EQ (range.getInterval(), 0.001);

        // The text is value * 200 - 100 with the fraction cut off towards zero. 0.789 gives 57.8
        // and reads "57"; 0.252 gives -49.6 and reads "-49". Rounding to nearest would give 58 and
        // -50, so these two rows tell the methods apart.
        for (const auto& reading : { Reading { 0.0f, "-100" }, Reading { 0.5f, "0" }, Reading { 1.0f, "100" },
                                     Reading { 0.789f, "57" }, Reading { 0.252f, "-49" } })
        {
            SCOPED_TRACE (slider->getName() + " at " + juce::String (reading.value));
            parameter->setValueNotifyingHost (reading.value);
            editor->timerCallback();
            EXPECT_EQ (value->getCurrentValueAsString(), reading.text);

            if (slider == &editor->mainSlider)
            {
                // The cast cuts the fraction off in the same way. Only the main slider is
                // compared, as displayValue follows the level and not the balance.
                EXPECT_EQ (juce::String ((int) editor->displayValue), reading.text) << "what the readout shows";
            }
        }
    }
}

// What a screen reader does goes to the host as a user's gesture does.
TEST_F (EditorAccessibilityTest, ActionsAndValuesSetThroughTheHandlersAreGestures)
{
    // Text goes in on the readout's scale and comes out as a parameter value: (50 + 100) / 200 =
    // 0.75.
    handlerOf (editor->mainSlider).getValueInterface()->setValueAsString ("50");
    EXPECT_FLOAT_EQ (processor.mainParam->get(), 0.75f);
    EXPECT_EQ (gesturesOn (mainIndex), 1);
    EXPECT_EQ (host.changes[mainIndex], 1);

    // invoke() returns false when the handler has no such action, so this also checks that toggle
    // is offered. The parameter starts on, and one toggle turns it off.
    ASSERT_TRUE (handlerOf (editor->enableButton).getActions().invoke (juce::AccessibilityActionType::toggle));
    EXPECT_FALSE (processor.enableParam->get());
    EXPECT_EQ (gesturesOn (enableIndex), 1);
    EXPECT_EQ (host.changes[enableIndex], 1);

    // Pressing the logo opens the about box, as a click does.
    ASSERT_TRUE (handlerOf (editor->logoButton).getActions().invoke (juce::AccessibilityActionType::press));
    // The about box is looked for after messages have been handled, whereas the toggle's effect
    // above is checked at once.
    pumpMessages (50);
    ASSERT_NE (editor->aboutWindow, nullptr);
    EXPECT_TRUE (editor->aboutWindow->isVisible());
}

TEST_F (EditorAccessibilityTest, ArrowKeysMoveASliderOneStepAsOneGesture)
{
    struct Press
    {
        ParameterSlider* slider;
        int keyCode;
        float from, to;
    };

    // Up and right add one step of 0.001, down and left take one away. The last two rows start at
    // an end of the range, where the step has nowhere to go.
    const Press presses[] = {
        { &editor->mainSlider, juce::KeyPress::upKey, 0.5f, 0.501f },
        { &editor->mainSlider, juce::KeyPress::downKey, 0.5f, 0.499f },
        { &editor->pitchSlider, juce::KeyPress::rightKey, 0.25f, 0.251f },
        { &editor->pitchSlider, juce::KeyPress::leftKey, 0.25f, 0.249f },
        { &editor->mainSlider, juce::KeyPress::upKey, 1.0f, 1.0f },    // at the end: no gesture
        { &editor->pitchSlider, juce::KeyPress::leftKey, 0.0f, 0.0f },
    };

    for (const auto& press : presses)
    {
        const auto index = press.slider == &editor->mainSlider ? mainIndex : pitchIndex;
        auto* parameter = press.slider == &editor->mainSlider ? processor.mainParam : processor.pitchParam;
        SCOPED_TRACE (press.slider->getName() + " from " + juce::String (press.from) + " key " + juce::String (press.keyCode));

        EXPECT_TRUE (press.slider->getWantsKeyboardFocus());
        // Order matters: the parameter is set, the tick moves the slider there so that the step
        // starts from the right value, and the reset then drops the notification this set-up
        // caused.
        parameter->setValueNotifyingHost (press.from);
        editor->timerCallback();
        host.reset();

        // The key counts as used even at the end of the range, where the value stays put.
        EXPECT_TRUE (press.slider->keyPressed (juce::KeyPress (press.keyCode)));
        EXPECT_FLOAT_EQ (parameter->get(), press.to);

        const auto moved = press.from != press.to;
        EXPECT_EQ (gesturesOn (index), moved ? 1 : 0);
        EXPECT_EQ (host.changes[index], moved ? 1 : 0);
        // After a reset lastValue is 0, so 0 is what remains when no change was sent.
        EXPECT_FLOAT_EQ (host.lastValue[index], moved ? press.to : 0.0f);
    }

    // Keys the slider does not use are left to others, and change nothing.
    host.reset();
    // A modifier makes it a different key press: shift with up is refused although plain up is
    // accepted.
    EXPECT_FALSE (editor->mainSlider.keyPressed (juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (editor->mainSlider.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (gesturesOn (mainIndex) + host.changes[mainIndex], 0);
}
