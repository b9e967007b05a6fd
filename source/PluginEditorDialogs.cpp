// The editor's dialogs: the about box and the update notice, their texts in English and
// Japanese, and what each button does.
#include "PluginEditor.h"

#include "PreferredLanguage.h"

namespace
{
juce::String fromUtf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const char* const versionText = OLVAR_VERSION_TEXT;
} // namespace

// Besides the dialogs, applyDefaultFontRule() uses these texts, joined by DialogTexts::all(), to
// look for a typeface that can draw them. A text added to the dialogs must be added to all() as
// well, or the chosen face may lack its characters.
OlvarAudioProcessorEditor::DialogTexts OlvarAudioProcessorEditor::dialogTextsFor (const juce::String& languageCode)
{
    // Only the beginning counts, and case matters: "ja_JP.UTF-8" and "ja-JP" both match, while an
    // empty code gives English.
    const auto japanese = languageCode.startsWith ("ja");
    const juce::String product (productName);
    const juce::String maker ("RAVEK-AUDIO");
    const auto pick = [japanese] (const char* english, const char* japaneseUtf8)
    {
        return japanese ? fromUtf8 (japaneseUtf8) : juce::String (english);
    };

    DialogTexts texts;
    texts.aboutTitle = japanese ? product + fromUtf8 ("\xe3\x81\xab\xe3\x81\xa4\xe3\x81\x84\xe3\x81\xa6") : "About " + product;

    texts.aboutMessage << "Version:" << versionText << "\n"
                       << "\n"
                       << pick ("Sound design : ", "\xe3\x82\xb5\xe3\x82\xa6\xe3\x83\xb3\xe3\x83\x89\xe3\x83\x87\xe3\x82\xb6\xe3\x82\xa4\xe3\x83\xb3 : ") << maker << "\n"
                       << pick ("UI Design : ", "UI\xe3\x83\x87\xe3\x82\xb6\xe3\x82\xa4\xe3\x83\xb3 : ") << maker << "\n"
                       << pick ("Development : ", "\xe9\x96\x8b\xe7\x99\xba : ") << maker << "\n"
                       << pick ("Distribute : ", "\xe8\xb2\xa9\xe5\xa3\xb2 : ") << maker << "\n"
                       << "\n"
                       << fromUtf8 ("\xc2\xa9 2026 RAVEK-AUDIO. VST is a registered trademark of Steinberg Media Technologies GmbH.");
    texts.aboutButton = "  OK  ";

    texts.noticeTitle = japanese ? fromUtf8 ("\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3\xe3\x81\xae")
                                       + product
                                       + fromUtf8 ("\xe3\x81\x8c\xe3\x83\xaa\xe3\x83\xaa\xe3\x83\xbc\xe3\x82\xb9\xe3\x81\x95\xe3\x82\x8c\xe3\x81\xa6\xe3\x81\x84\xe3\x81\xbe\xe3\x81\x99")
                                 : "New " + product + " is released";
    texts.noticeMessage = pick ("Do you want to get the new version ? ",
                                "Web\xe3\x82\xb5\xe3\x82\xa4\xe3\x83\x88\xe3\x81\x8b\xe3\x82\x89\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x83\x90\xe3\x83\xbc\xe3\x82\xb8\xe3\x83\xa7\xe3\x83\xb3\xe3\x82\x92\xe5\x85\xa5\xe6\x89\x8b\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x99\xe3\x81\x8b\xef\xbc\x9f ");
    texts.noticeYes = pick ("Yes, open the webpage", "\xe3\x81\xaf\xe3\x81\x84");
    texts.noticeNo = pick ("No, check later", "\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88");
    return texts;
}

// Without an update the about box opens at once. With one the notice comes first: result 1 opens
// the web page, and any other result, including the 0 of the Escape key, goes on to the about box.
void OlvarAudioProcessorEditor::showAboutDialog()
{
    const auto texts = dialogTextsFor (olvar::getPreferredLanguage());

    if (! processorRef.updateAvailable.load())
    {
        showAbout (texts);
        return;
    }

    // Assigning here deletes a notice left from an earlier click. A dismissed window is only
    // hidden and stays allocated until then or until the editor closes.
    updateWindow = std::make_unique<juce::AlertWindow> (texts.noticeTitle, texts.noticeMessage, juce::MessageBoxIconType::WarningIcon, nullptr);
    updateWindow->addButton (texts.noticeYes, 1, juce::KeyPress(), juce::KeyPress());
    updateWindow->addButton (texts.noticeNo, 2, juce::KeyPress(), juce::KeyPress());

    // JUCE also calls back (with 0) when a window is deleted, by a newer window of its kind
    // or with the closing editor: the safe pointers then read null and nothing happens.
    juce::Component::SafePointer<OlvarAudioProcessorEditor> editor (this);
    juce::Component::SafePointer<juce::AlertWindow> window (updateWindow.get());

    // The texts are captured by value because the callback runs after this method has returned.
    // The closing false tells JUCE not to delete the window on dismissal: updateWindow owns it,
    // and it would otherwise be deleted twice.
    updateWindow->enterModalState (true, juce::ModalCallbackFunction::create ([editor, window, texts] (int result)
    {
        if (editor == nullptr || window == nullptr)
            return;

        window->exitModalState (result);
        // As JUCE does not delete the window, it would stay on screen if it were not hidden here.
        window->setVisible (false);

        if (result == 1)
            editor->openInBrowser (juce::URL (OLVAR_MAKER_WEBSITE));
        else
            editor->showAbout (texts);
    }), false);

    updateWindow->grabKeyboardFocus();
}

// Called directly or from the notice's callback. aboutWindow owns the box, so it too is entered
// with false for deletion on dismissal and hidden by hand.
void OlvarAudioProcessorEditor::showAbout (const DialogTexts& texts)
{
    aboutWindow = std::make_unique<juce::AlertWindow> (texts.aboutTitle, juce::String(), juce::MessageBoxIconType::NoIcon, nullptr);
    aboutWindow->addButton (texts.aboutButton, 1, juce::KeyPress(), juce::KeyPress());
    aboutWindow->setMessage (texts.aboutMessage);

    // The callback touches nothing but the window, so unlike the notice it needs no pointer to the
    // editor.
    juce::Component::SafePointer<juce::AlertWindow> window (aboutWindow.get());
    aboutWindow->enterModalState (true, juce::ModalCallbackFunction::create ([window] (int result)
    {
        if (window == nullptr)
            return;

        window->exitModalState (result);
        window->setVisible (false);
    }), false);

    aboutWindow->grabKeyboardFocus();
}
