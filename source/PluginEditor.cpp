// The editor: construction, layout, binding of the controls to the parameters, and the timer
// that pulls the parameters, meters and update badge into the controls.
#include "PluginEditor.h"

#include "EditorArt.h"
#include "FloatTolerance.h"
#include "core/Parameters.h"

namespace art = olvar::art;

// The look-and-feels are created before the controls that take a raw pointer to them. In
// particular bindParameters() hands out sliderLookAndFeel, so creating that later would leave both
// sliders with the inherited look.
OlvarAudioProcessorEditor::OlvarAudioProcessorEditor (OlvarAudioProcessor& p)
    : juce::AudioProcessorEditor (&p), processorRef (p)
{
    applyDefaultFontRule();

    sliderLookAndFeel = std::make_unique<CustomLookAndFeel>();
    setupSquareLookAndFeelColours (*sliderLookAndFeel);

    bindParameters();

    logoLookAndFeel = std::make_unique<CustomLookAndFeel_LogoBtn>();
    setUpImageButton (logoButton, *logoLookAndFeel);
    logoButton.setWantsKeyboardFocus (false);
    logoButton.setTitle ("About " + juce::String (productName));
    logoButton.setDescription ("Shows the version and credits, or offers a newer version while one is available.");

    notificationLookAndFeel = std::make_unique<CustomLookAndFeel_NoticationBtn>();
    setUpImageButton (notificationButton, *notificationLookAndFeel);
    // setUpImageButton() has just made the badge visible; it stays hidden until timerCallback()
    // sees updateAvailable set.
    notificationButton.setVisible (false);
    notificationButton.setTitle ("Update available");
    notificationButton.setDescription ("A newer version of " + juce::String (productName) + " is available; offers to open the maker's web page.");

    // Setting the size makes JUCE call resized(), which places the controls. The timer then
    // refreshes them every 50 ms, about 20 times a second.
    setSize (350, 600);
    startTimer (50);
}

// Members are destroyed in reverse order of declaration, so the look-and-feels of the three
// buttons go before the buttons that point to them. That is why the destructor has to detach them
// by hand.
OlvarAudioProcessorEditor::~OlvarAudioProcessorEditor()
{
    stopTimer();

    // Every look-and-feel is detached before any of them is destroyed.
    enableButton.setLookAndFeel (nullptr);
    mainSlider.setLookAndFeel (nullptr);
    pitchSlider.setLookAndFeel (nullptr);
    notificationButton.setLookAndFeel (nullptr);
    logoButton.setLookAndFeel (nullptr);
}

// Matches parameters to controls by ID, once. Each set-up method then copies the parameter's name
// to its control, and the listener callbacks find the parameter again by that name. A bool or
// float parameter with an unknown ID is reported in a box that does not block construction; one of
// another type is passed over.
void OlvarAudioProcessorEditor::bindParameters()
{
    const auto parameters = processorRef.getParameters();

    for (auto* parameter : parameters)
    {
        if (parameter == nullptr)
            continue;

        const auto reportUnknown = [] (const juce::String& id)
        {
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "ParamError", "paramID : " + id);
        };

        if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
        {
            if (toggle->getParameterID() == olvar::core::parameters[olvar::core::enableIndex].id)
                setUpEnableButton (*toggle);
            else
                reportUnknown (toggle->getParameterID());
        }

        if (auto* amount = dynamic_cast<juce::AudioParameterFloat*> (parameter))
        {
            if (amount->getParameterID() == olvar::core::parameters[olvar::core::mainIndex].id)
                setUpSlider (mainSlider, *amount);
            else if (amount->getParameterID() == olvar::core::parameters[olvar::core::pitchIndex].id)
                setUpSlider (pitchSlider, *amount);
            else
                reportUnknown (amount->getParameterID());
        }
    }
}

void OlvarAudioProcessorEditor::setUpEnableButton (const juce::AudioParameterBool& parameter)
{
    // buttonClicked() looks the parameter up by this name, so both places must use the same text
    // and the same limit of 100 characters.
    enableButton.setName (parameter.getName (100));
    // A provisional state, set before the listener is added; the first timer tick replaces it with
    // the parameter's value.
    enableButton.setToggleState (true, juce::dontSendNotification);
    enableButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    enableButton.setWantsKeyboardFocus (false);
    enableButton.addListener (this);
    addAndMakeVisible (enableButton);
    enableLookAndFeel = std::make_unique<CustomLookAndFeel_EnableBtn>();
    enableButton.setLookAndFeel (enableLookAndFeel.get());
    enableButton.setTitle (parameter.getName (100));
    enableButton.setDescription ("Switches the equaliser on or off; off passes the audio untouched.");
}

void OlvarAudioProcessorEditor::setUpSlider (ParameterSlider& slider, const juce::AudioParameterFloat& parameter)
{
    // This name is the key getParameterForSlider() searches by. Without it the slider would still
    // move, but nothing would reach the parameter.
    slider.setName (parameter.getName (100));
    addAndMakeVisible (slider);
    slider.setSliderStyle (&slider == &mainSlider ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    slider.addListener (this);
    // The interval is also the arrow-key step in ParameterSlider::keyPressed(): 0.001 gives 1000
    // steps from end to end.
    slider.setRange (0.0, 1.0, 0.001);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);

    // With snapping to the mouse turned off below, a drag counts distance: 500 pixels cover the
    // whole range, so one pixel moves the value by 0.002, or two steps.
    if (&slider == &mainSlider)
        slider.setMouseDragSensitivity (500);

    // 0.5 is the middle of the range and reads as 0 on the -100 to 100 scale.
    slider.setDoubleClickReturnValue (true, 0.5);
    slider.setSliderSnapsToMousePosition (false);
    slider.setLookAndFeel (sliderLookAndFeel.get());

    // Arrow keys move it; screen readers read and set its value on the readout's scale, -100 to 100.
    slider.setWantsKeyboardFocus (true);
    slider.setTitle (parameter.getName (100));
    slider.textFromValueFunction = [] (double value) { return juce::String ((int) readoutValueFor ((float) value)); };
    // The way back from the readout's scale: "50" gives (50 + 100) / 200 = 0.75 and "-100" gives
    // 0. Text without a number counts as 0 and so gives 0.5.
    slider.valueFromTextFunction = [] (const juce::String& text) { return (text.getDoubleValue() + 100.0) / 200.0; };
    slider.setDescription (&slider == &mainSlider
                               ? "Above 0 raises the low and high bands, below 0 lowers them; 0 leaves the sound flat."
                               : "Balance between the bands: towards -100 only the low bands, towards 100 only the high bands, 0 both.");
}

// The logo and the update badge: both hold the logo image, which their look-and-feels draw
// their own way, and a click on either opens the about box or the update notice.
void OlvarAudioProcessorEditor::setUpImageButton (juce::ImageButton& button, juce::LookAndFeel& buttonLookAndFeel)
{
    addAndMakeVisible (button);
    button.setLookAndFeel (&buttonLookAndFeel);
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    button.setToggleState (true, juce::dontSendNotification);
    button.addListener (this);

    const auto image = art::editorSized (art::logo);
    // The first false keeps the button from taking the image's size, since resized() sets the
    // bounds. The alpha threshold of 0 at the end makes the whole rectangle clickable, transparent
    // pixels included.
    button.setImages (false, false, false,
                      image, 1.0f, juce::Colours::transparentBlack,
                      image, 1.0f, juce::Colours::transparentBlack,
                      image, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

void OlvarAudioProcessorEditor::resized()
{
    const auto key = art::editorSized (art::powerKey);
    const auto logoImage = art::editorSized (art::logo);

    enableButton.setBounds (12, 12, key.getWidth(), key.getHeight() / 2);
    logoButton.setBounds (200, 12, logoImage.getWidth(), logoImage.getHeight());
    mainSlider.setBounds (132, 92, art::editorSized (art::verticalCap).getWidth(), 280);
    pitchSlider.setBounds (31, 520, 287, art::editorSized (art::horizontalCap).getHeight());
    notificationButton.setBounds (320, 6, 24, 24);
}

//==============================================================================
int OlvarAudioProcessorEditor::levelForGain (double gainDb)
{
    // NaN fails every comparison below and would fall through to 3, a full bar; it gets the level
    // of 0 dB instead. Each limit belongs to the level above it: -5.0 gives 0, -1.0 gives 1 and
    // 5.0 gives 3.
    if (std::isnan (gainDb)) return 1;
    if (gainDb < -5.0)       return -1;
    if (gainDb < -1.0)       return 0;
    if (gainDb < 1.0)        return 1;
    if (gainDb < 5.0)        return 2;
    return 3;
}

double OlvarAudioProcessorEditor::readoutValueFor (float value)
{
    return olvar::core::readoutValueFor (value);
}

// Pulls the processor's state into the controls, so host automation and restored state show up
// without a parameter listener. The controls are set without notification; otherwise each refresh
// would come back through sliderValueChanged() as if the user had moved something.
void OlvarAudioProcessorEditor::timerCallback()
{
    if (processorRef.enableParam->get())
    {
        enableButton.setToggleState (true, juce::dontSendNotification);
        // The lamp levels are worked out here rather than in paint(), which only reads them.
        // Relaxed order is enough because each level stands alone and guards no other data.
        processorRef.lowLampLevel.store (levelForGain (processorRef.dsp->gain128.load (std::memory_order_relaxed)),
                                         std::memory_order_relaxed);
        processorRef.highLampLevel.store (levelForGain (processorRef.dsp->gain8k.load (std::memory_order_relaxed)),
                                          std::memory_order_relaxed);
    }
    else
    {
        enableButton.setToggleState (false, juce::dontSendNotification);
        // -1 is below the lowest segment, so both bar graphs go dark while the effect is off.
        processorRef.lowLampLevel.store (-1, std::memory_order_relaxed);
        processorRef.highLampLevel.store (-1, std::memory_order_relaxed);
    }

    const auto main = processorRef.mainParam->get();
    mainSlider.setValue (main, juce::dontSendNotification);
    // Kept for paint(), which draws the number from this member and not from the slider.
    displayValue = readoutValueFor (main);
    pitchSlider.setValue (processorRef.pitchParam->get(), juce::dontSendNotification);

    // A hidden editor keeps its controls up to date but skips the repaint, which covers the whole
    // window.
    if (isShowing())
    {
        notificationButton.setVisible (processorRef.updateAvailable.load());
        repaint();
    }
}

// Finds the parameter by the name setUpSlider() gave the slider. The first match decides, so
// parameter names must differ from one another. The result is null when no name matches or the
// match is not a float parameter, and callers have to test for it.
juce::AudioParameterFloat* OlvarAudioProcessorEditor::getParameterForSlider (juce::Slider* slider)
{
    const auto parameters = processorRef.getParameters();

    for (auto* parameter : parameters)
        if (parameter != nullptr && parameter->getName (100) == slider->getName())
            return dynamic_cast<juce::AudioParameterFloat*> (parameter);

    return nullptr;
}

// Reached by mouse drags and also by ParameterSlider::keyPressed(), whose scoped notification
// sends the same start and end. Each begin needs its matching end in sliderDragEnded().
void OlvarAudioProcessorEditor::sliderDragStarted (juce::Slider* slider)
{
    if (auto* parameter = getParameterForSlider (slider))
        parameter->beginChangeGesture();
}

void OlvarAudioProcessorEditor::sliderDragEnded (juce::Slider* slider)
{
    if (auto* parameter = getParameterForSlider (slider))
        parameter->endChangeGesture();
}

void OlvarAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* parameter = getParameterForSlider (slider);

    if (parameter == nullptr || (slider != &mainSlider && slider != &pitchSlider))
        return;

    const auto value = (float) slider->getValue();

    // Leaves out changes the parameter already has, within float tolerance. The host expects a
    // value from 0 to 1, hence the conversion through the parameter's own range.
    if (! olvar::approximatelyEqualFloat (value, parameter->get()))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void OlvarAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // There is no return after the dialog: the image buttons go on through the lookup, and the
    // test against enableButton below ends the call for them.
    if (button == &logoButton || button == &notificationButton)
        showAboutDialog();

    juce::AudioParameterBool* parameter = nullptr;
    const auto parameters = processorRef.getParameters();

    for (auto* candidate : parameters)
    {
        if (candidate != nullptr && candidate->getName (100) == button->getName())
        {
            parameter = dynamic_cast<juce::AudioParameterBool*> (candidate);
            break;
        }
    }

    if (parameter == nullptr || button != &enableButton)
        return;

    // JUCE flips a toggle button before it calls its listeners, so this is already the state the
    // user asked for.
    const auto on = enableButton.getToggleState();
    parameter->beginChangeGesture();

    // The parameter can already hold this state if the host changed it since the last timer tick;
    // then no value is sent.
    if (on != parameter->get())
        parameter->setValueNotifyingHost (on ? 1.0f : 0.0f);

    parameter->endChangeGesture();
}
