/*
 * Opens the about box and the update notice by clicking the editor's buttons, answers them, and
 * checks which windows exist, which are visible and what was sent to the browser.
 * processor.updateAvailable decides which window the logo opens. Clicks and answers travel as
 * messages, so the helpers let the message loop run after each one. An answered window may stay in
 * the editor's pointer, hidden, so the tests look at visibility as well as at null.
 */
#include "EditorTestSupport.h"

namespace
{
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        finishUpdateCheck (processor);
        createEditor();
    }

    void TearDown() override
    {
        // The browser callback captures this fixture, and opened would be destroyed before editor,
        // so the editor is deleted here while both still exist.
        editor.reset();
        pumpMessages (20);
    }

    // Also used by a test to replace an editor it has closed. Callers reset the old one first,
    // because the assignment would otherwise build the new editor before deleting the old.
    void createEditor()
    {
        editor = std::make_unique<OlvarAudioProcessorEditor> (processor);
        // Stands in for the browser and records the address without its query parameters.
        editor->openInBrowser = [this] (const juce::URL& url) { opened.add (url.toString (false)); };
    }

    void clickLogo()
    {
        editor->logoButton.triggerClick();
        pumpMessages (50);
    }

    // The text has to match in full, spaces included, as in "  OK  ". The wait covers both the
    // click and the window's answer reaching the editor, which may open another window in
    // response.
    void press (juce::AlertWindow& window, const juce::String& buttonText)
    {
        auto* button = findButton (window, buttonText);
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE (button, nullptr) << buttonText;
        button->triggerClick();
        pumpMessages (80);
    }

    OlvarAudioProcessor processor;
    std::unique_ptr<OlvarAudioProcessorEditor> editor;
    juce::StringArray opened;
};
} // namespace

TEST (DialogTexts, EnglishAndJapanese)
{
    const auto english = OlvarAudioProcessorEditor::dialogTextsFor ("en-GB");
    EXPECT_EQ (english.aboutTitle, "About Olvar");
    EXPECT_EQ (english.aboutButton, "  OK  ");
    EXPECT_EQ (english.noticeTitle, "New Olvar is released");
    EXPECT_EQ (english.noticeMessage, "Do you want to get the new version ? ");
    EXPECT_EQ (english.noticeYes, "Yes, open the webpage");
    EXPECT_EQ (english.noticeNo, "No, check later");

    const auto japanese = OlvarAudioProcessorEditor::dialogTextsFor ("ja-JP");
    // The Japanese text is written as UTF-8 bytes and wrapped in CharPointer_UTF8, because a
    // juce::String made from a plain char literal expects ASCII.
    EXPECT_EQ (japanese.aboutTitle, juce::String (juce::CharPointer_UTF8 ("Olvar\xe3\x81\xab\xe3\x81\xa4\xe3\x81\x84\xe3\x81\xa6")));
    EXPECT_EQ (japanese.aboutButton, "  OK  ");
    EXPECT_TRUE (japanese.noticeTitle.contains ("Olvar"));
    EXPECT_EQ (japanese.noticeYes, juce::String (juce::CharPointer_UTF8 ("\xe3\x81\xaf\xe3\x81\x84")));
    EXPECT_EQ (japanese.noticeNo, juce::String (juce::CharPointer_UTF8 ("\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88")));
    EXPECT_TRUE (japanese.noticeMessage.endsWith (juce::String (juce::CharPointer_UTF8 ("\xef\xbc\x9f "))));

    // The match is case-sensitive: "JA" gets the English texts, as does a language without its
    // own.
    for (const auto* language : { "zh-Hans-CN", "fr-FR", "", "JA" })
        EXPECT_EQ (OlvarAudioProcessorEditor::dialogTextsFor (language).aboutTitle, "About Olvar") << language;

    // Version first, an empty line around the four credits, the legal line last without a break.
    for (const auto& texts : { english, japanese })
    {
        const auto lines = juce::StringArray::fromLines (texts.aboutMessage);
        ASSERT_EQ (lines.size(), 8) << texts.aboutMessage;
        // The macro is a string literal joined to the one before it, so the expected version
        // follows the build.
        EXPECT_EQ (lines[0], "Version:" OLVAR_VERSION_TEXT);
        EXPECT_TRUE (lines[1].isEmpty());
        EXPECT_TRUE (lines[6].isEmpty());

        for (int i = 2; i < 6; ++i)
            EXPECT_TRUE (lines[i].contains (" : RAVEK-AUDIO")) << lines[i];

        EXPECT_TRUE (lines[7].isNotEmpty());
        EXPECT_FALSE (texts.aboutMessage.endsWithChar ('\n'));
    }

    EXPECT_TRUE (english.aboutMessage.contains ("Sound design : "));
    EXPECT_TRUE (english.aboutMessage.contains ("Distribute : "));
}

TEST_F (DialogTest, WithoutAnUpdateTheLogoOpensTheAboutBox)
{
    // Set after the fixture has made the editor, so the language has to be read when the dialog
    // opens. The variable keeps this value until the end of the test.
    const ScopedEnvironment language ("LANGUAGE", "ja_JP");
    clickLogo();

    ASSERT_NE (editor->aboutWindow, nullptr);
    EXPECT_EQ (editor->updateWindow, nullptr);
    EXPECT_TRUE (editor->aboutWindow->isVisible());
    EXPECT_EQ (editor->aboutWindow->getName(), OlvarAudioProcessorEditor::dialogTextsFor ("ja").aboutTitle);
    EXPECT_NE (findButton (*editor->aboutWindow, "  OK  "), nullptr);

    press (*editor->aboutWindow, "  OK  ");
    // Closing hides the window but leaves the object with the editor, so the pointer can still be
    // used here.
    EXPECT_FALSE (editor->aboutWindow->isVisible());
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (DialogTest, DecliningTheNoticeShowsTheAboutBoxAndTheNextClickAsksAgain)
{
    const ScopedEnvironment language ("LANGUAGE", "en_GB");
    // No tick is needed: the logo's click reads the flag itself.
    processor.updateAvailable = true;
    clickLogo();

    ASSERT_NE (editor->updateWindow, nullptr);
    EXPECT_EQ (editor->aboutWindow, nullptr);
    EXPECT_EQ (editor->updateWindow->getName(), "New Olvar is released");

    press (*editor->updateWindow, "No, check later");
    EXPECT_FALSE (editor->updateWindow->isVisible());
    ASSERT_NE (editor->aboutWindow, nullptr);
    EXPECT_TRUE (editor->aboutWindow->isVisible());
    EXPECT_EQ (editor->aboutWindow->getName(), "About Olvar");
    EXPECT_TRUE (opened.isEmpty());

    press (*editor->aboutWindow, "  OK  ");
    EXPECT_TRUE (processor.updateAvailable.load()) << "declining must not clear the flag";

    editor->notificationButton.triggerClick();
    pumpMessages (50);
    // The declined window is still held, so this check alone would pass without a new notice; the
    // visibility check below is what shows that the badge opened one.
    ASSERT_NE (editor->updateWindow, nullptr);
    EXPECT_TRUE (editor->updateWindow->isVisible());
}

TEST_F (DialogTest, AcceptingTheNoticeOpensTheWebSiteAndNoAboutBox)
{
    processor.updateAvailable = true;
    clickLogo();
    ASSERT_NE (editor->updateWindow, nullptr);

    press (*editor->updateWindow, "Yes, open the webpage");

    // Comparing whole arrays also shows that the page was opened exactly once.
    EXPECT_EQ (opened, juce::StringArray (OLVAR_MAKER_WEBSITE));
    EXPECT_EQ (editor->aboutWindow, nullptr);
    EXPECT_TRUE (visibleAlertWindows().empty());
}

TEST_F (DialogTest, ASecondClickReplacesTheWindow)
{
    clickLogo();
    // A SafePointer turns null when its component is deleted, so it can still be compared after
    // the second click, where a raw pointer would dangle.
    juce::Component::SafePointer<juce::AlertWindow> first (editor->aboutWindow.get());
    ASSERT_NE (first, nullptr);

    clickLogo();
    EXPECT_EQ (first, nullptr) << "the first window was not deleted";
    ASSERT_NE (editor->aboutWindow, nullptr);
    EXPECT_EQ (visibleAlertWindows().size(), 1u);
    EXPECT_TRUE (opened.isEmpty());
}

TEST_F (DialogTest, ClosingTheEditorWithADialogOpenDeletesItAndOpensNothing)
{
    // The first pass closes the editor over the update notice, the second over the about box.
    for (const auto updateAvailable : { true, false })
    {
        processor.updateAvailable = updateAvailable;
        clickLogo();
        ASSERT_EQ (visibleAlertWindows().size(), 1u);

        editor.reset();
        // Gives a late answer from the deleted dialog the chance to run, so that its effect would
        // show in the checks below.
        pumpMessages (80);

        EXPECT_TRUE (visibleAlertWindows().empty());
        EXPECT_TRUE (opened.isEmpty());

        // The next pass needs an open editor; after the last one TearDown() deletes it.
        createEditor();
    }
}
