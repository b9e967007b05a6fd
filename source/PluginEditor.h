// The editor: OlvarAudioProcessorEditor, the plug-in's fixed 350 x 600 window. Its members are
// defined by role: construction, layout, binding and the timer in PluginEditor.cpp, painting in
// PluginEditorPaint.cpp, the about box and update notice in PluginEditorDialogs.cpp, the
// process-wide typeface in PluginEditorFontRule.cpp.
#pragma once

#include "CustomLookAndFeel.h"
#include "ParameterSlider.h"
#include "PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OlvarAudioProcessorEditor : public juce::AudioProcessorEditor,
                                  public juce::Slider::Listener,
                                  public juce::Timer,
                                  public juce::Button::Listener
{
public:
    explicit OlvarAudioProcessorEditor (OlvarAudioProcessor&);
    ~OlvarAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void timerCallback() override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;

    juce::AudioParameterFloat* getParameterForSlider (juce::Slider*);
    void showAboutDialog();
    void drawNum (juce::Graphics&, int x, int y, char c);

    // The bar-graph level of a band gain in dB: -1 (dark) to 3 (four segments).
    static int levelForGain (double gainDb);

    // A control value (0 to 1) on the readout's scale, -100 to 100; the readout shows it truncated.
    static double readoutValueFor (float value);

    // The default sans-serif typeface the font rule names for a preferred language (faces that
    // come with macOS), or empty to keep JUCE's.
    static juce::String typefaceForLanguage (const juce::String& languageCode);

    // The face the font rule sets: the named face where it is installed, otherwise the first face
    // JUCE knows of those that cover the language and the dialogs' characters (coveringFaces,
    // best first), otherwise none, so JUCE's default stays. A face JUCE does not know would draw
    // no text at all.
    static juce::String installedTypefaceForLanguage (const juce::String& languageCode,
                                                      const juce::StringArray& installedFaces,
                                                      const juce::StringArray& coveringFaces);

    struct DialogTexts
    {
        juce::String aboutTitle, aboutMessage, aboutButton;
        juce::String noticeTitle, noticeMessage, noticeYes, noticeNo;

        // Every text the two dialogs show, one after another.
        juce::String all() const
        {
            return aboutTitle + aboutMessage + aboutButton + noticeTitle + noticeMessage + noticeYes + noticeNo;
        }
    };

    // Japanese when the language code starts with "ja", English otherwise.
    static DialogTexts dialogTextsFor (const juce::String& languageCode);

    // Opens the maker's web page; replaceable so tests never start a browser.
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

    OlvarAudioProcessor& processorRef;
    std::unique_ptr<CustomLookAndFeel> sliderLookAndFeel;
    juce::ToggleButton enableButton;
    juce::ImageButton logoButton;
    ParameterSlider mainSlider;
    ParameterSlider pitchSlider;
    double displayValue = 0.0;
    std::unique_ptr<CustomLookAndFeel_EnableBtn> enableLookAndFeel;
    juce::ImageButton notificationButton;
    std::unique_ptr<CustomLookAndFeel_NoticationBtn> notificationLookAndFeel;
    std::unique_ptr<CustomLookAndFeel_LogoBtn> logoLookAndFeel;
    std::unique_ptr<juce::AlertWindow> updateWindow;
    std::unique_ptr<juce::AlertWindow> aboutWindow;

private:
    static constexpr const char* productName = "Olvar";

    void applyDefaultFontRule();
    void bindParameters();
    void setUpEnableButton (const juce::AudioParameterBool&);
    void setUpSlider (ParameterSlider&, const juce::AudioParameterFloat&);
    void setUpImageButton (juce::ImageButton&, juce::LookAndFeel&);
    void showAbout (const DialogTexts&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OlvarAudioProcessorEditor)
};
