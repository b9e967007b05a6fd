// The font rule: Japanese and Chinese users get a default typeface that is installed and draws
// their language, and the Japanese dialogs show their text.

#include "EditorTestSupport.h"

#include <map>

namespace
{
// Puts the process-wide default typeface back as JUCE has it, before and after a test.
class DefaultTypeface : public ::testing::Test
{
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() { juce::Desktop::getInstance().getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ({}); }
};

// The outline a typeface draws for one character (empty when it draws nothing).
juce::String outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;
    if (glyphs.size() == 1)
        typeface.getOutlineForGlyph (glyphs[0], outline);

    return outline.toString();
}

// The characters of a text that the typeface has no drawing of: nothing at all, or the box
// it draws for a character it lacks (the drawing of a private-use character nobody defines).
juce::String charactersNotDrawn (juce::Typeface& typeface, const juce::String& text)
{
    const auto missing = outlineOf (typeface, 0x10fffd);
    juce::String notDrawn;

    for (auto character : text)
        if (! juce::CharacterFunctions::isWhitespace (character))
            if (const auto outline = outlineOf (typeface, character); outline.isEmpty() || outline == missing)
                notDrawn += juce::String::charToString (character);

    return notDrawn;
}

class LanguageTypeface : public DefaultTypeface, public ::testing::WithParamInterface<const char*>
{
};
} // namespace

TEST (EditorLanguage, TheNamedFaceWhereInstalledElseAnInstalledFaceThatCoversTheLanguage)
{
    struct Case
    {
        const char* language;
        juce::StringArray installed, covering;
        const char* expected;
    };

    const Case cases[] {
        { "ja-JP", { "Arial Unicode MS", "IPAGothic" }, { "IPAGothic" }, "Arial Unicode MS" },
        { "zh-Hans-CN", { "DejaVu Sans", "PingFang SC" }, {}, "PingFang SC" },
        // The first covering face JUCE does not know is passed over.
        { "ja_JP.UTF-8", { "DejaVu Sans", "IPAGothic", "Droid Sans Fallback" }, { "Noto Sans CJK JP", "Droid Sans Fallback", "IPAGothic" },
          "Droid Sans Fallback" },
        { "zh_TW.UTF-8", { "Microsoft JhengHei UI" }, { "Microsoft JhengHei UI" }, "Microsoft JhengHei UI" },
        // Nothing installed covers it: JUCE's default stays.
        { "ja-JP", { "DejaVu Sans" }, { "Noto Sans CJK JP" }, "" },
        { "zh-Hans-CN", { "DejaVu Sans" }, {}, "" },
        // Other languages keep the default whatever is installed.
        { "en-US", { "Arial Unicode MS", "DejaVu Sans" }, { "DejaVu Sans" }, "" },
        { "fr-FR", { "PingFang SC" }, { "PingFang SC" }, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OlvarAudioProcessorEditor::installedTypefaceForLanguage (c.language, c.installed, c.covering), c.expected)
            << c.language << " with " << c.installed.joinIntoString (", ");
}

// On this machine, with the fonts the set-up scripts install: the face in use after the rule
// (the one it set, or JUCE's default) draws every character of the dialogs in that language.
TEST_P (LanguageTypeface, TheFaceInUseDrawsTheDialogs)
{
    const juce::String language (GetParam());
    const ScopedEnvironment preferred ("LANGUAGE", language.toStdString());
    const auto defaultFace = juce::Font (14.0f).getTypefacePtr()->getName();

    OlvarAudioProcessor processor;
    finishUpdateCheck (processor);
    const OlvarAudioProcessorEditor editor (processor);

    const auto typeface = juce::Font (14.0f).getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    std::cout << language << ": " << typeface->getName() << "\n";

    // A face the rule set is one JUCE knows.
    if (typeface->getName() != defaultFace)
    {
        EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (typeface->getName())) << typeface->getName();
    }

    EXPECT_EQ (charactersNotDrawn (*typeface, OlvarAudioProcessorEditor::dialogTextsFor (language).all()), "")
        << "in " << typeface->getName();
}

INSTANTIATE_TEST_SUITE_P (Languages, LanguageTypeface, ::testing::Values ("ja_JP.UTF-8", "zh_CN.UTF-8", "zh_TW.UTF-8", "en_GB.UTF-8"),
                          [] (const auto& testInfo)
                          {
                              return juce::String (testInfo.param).upToFirstOccurrenceOf (".", false, false).toStdString();
                          });

//==============================================================================
// The Japanese dialogs, drawn offscreen: their Japanese glyphs are found in the picture.
namespace
{
// The colour most of a picture has.
juce::Colour commonestColour (const juce::Image& picture)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            ++counts[picture.getPixelAt (x, y).getARGB()];

    return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                           [] (const auto& a, const auto& b) { return a.second < b.second; })->first);
}

// How far the closest place in the picture is from the character as the dialog would draw
// it: the mean difference per pixel and colour channel, 0 (the same) to 255.
double distanceToClosest (const juce::Image& picture, juce::juce_wchar character, const juce::Font& font, juce::Colour ink,
                          juce::Colour background)
{
    auto best = 255.0;

    // Text is placed at fractions of a pixel; each quarter is tried.
    for (const auto shift : { 0.0f, 0.25f, 0.5f, 0.75f })
    {
        juce::Image glyph (juce::Image::RGB, 1, 1, true);
        {
            const auto size = (int) std::ceil (font.getHeight()) + 6;
            juce::Image canvas (juce::Image::RGB, size, size, true);
            juce::Graphics g (canvas);
            g.fillAll (background);
            g.setColour (ink);
            g.setFont (font);
            juce::GlyphArrangement arrangement;
            arrangement.addLineOfText (font, juce::String::charToString (character), 3.0f + shift, 3.0f + font.getAscent());
            arrangement.draw (g);

            juce::Rectangle<int> inked;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (canvas.getPixelAt (x, y) != background)
                        inked = inked.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : inked.getUnion ({ x, y, 1, 1 });

            if (inked.getWidth() < 4 || inked.getHeight() < 4)
                return 255.0; // the font has no drawing of it worth finding

            glyph = canvas.getClippedImage (inked).createCopy();
        }

        const juce::Image::BitmapData target (glyph, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData source (picture, juce::Image::BitmapData::readOnly);
        const auto limit = best * glyph.getWidth() * glyph.getHeight() * 3;

        for (int top = 0; top + glyph.getHeight() <= picture.getHeight(); ++top)
            for (int left = 0; left + glyph.getWidth() <= picture.getWidth(); ++left)
            {
                double sum = 0.0;

                for (int y = 0; y < glyph.getHeight() && sum < limit; ++y)
                    for (int x = 0; x < glyph.getWidth(); ++x)
                    {
                        const auto a = target.getPixelColour (x, y), b = source.getPixelColour (left + x, top + y);
                        sum += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                               + std::abs (a.getBlue() - b.getBlue());
                    }

                best = std::min (best, sum / (glyph.getWidth() * glyph.getHeight() * 3));
            }
    }

    return best;
}

class JapaneseDialogs : public DefaultTypeface
{
protected:
    void SetUp() override
    {
        DefaultTypeface::SetUp();
        finishUpdateCheck (processor);
        editor = std::make_unique<OlvarAudioProcessorEditor> (processor);
    }

    void TearDown() override
    {
        editor.reset();
        pumpMessages (20);
        DefaultTypeface::TearDown();
    }

    juce::Image clickLogoAndPicture (std::unique_ptr<juce::AlertWindow>& window)
    {
        editor->logoButton.triggerClick();
        pumpMessages (50);
        return window == nullptr ? juce::Image() : window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    }

    // Found within a few levels per pixel: the character is in the picture as the dialog draws it.
    void expectFound (const juce::Image& picture, const juce::String& characters, const juce::Font& font, juce::Colour ink,
                      juce::Colour background, bool found = true)
    {
        for (const auto character : characters)
        {
            const auto distance = distanceToClosest (picture, character, font, ink, background);
            EXPECT_EQ (distance < 6.0, found) << juce::String::charToString (character) << " at a distance of " << distance;
        }
    }

    const ScopedEnvironment preferred { "LANGUAGE", "ja_JP.UTF-8" };
    OlvarAudioProcessor processor;
    std::unique_ptr<OlvarAudioProcessorEditor> editor;
};
} // namespace

TEST_F (JapaneseDialogs, TheAboutBoxShowsItsJapaneseText)
{
    const auto picture = clickLogoAndPicture (editor->aboutWindow);
    ASSERT_TRUE (picture.isValid());

    auto& window = *editor->aboutWindow;
    auto& lookAndFeel = window.getLookAndFeel();
    const auto text = window.findColour (juce::AlertWindow::textColourId);
    const auto background = window.findColour (juce::AlertWindow::backgroundColourId);

    // The title, the role labels, and a character the dialog does not show.
    expectFound (picture, juce::String::fromUTF8 ("\xe3\x81\xa4\xe3\x81\x84"), lookAndFeel.getAlertWindowTitleFont(), text, background);
    expectFound (picture, juce::String::fromUTF8 ("\xe3\x82\xb5\xe9\x96\x8b\xe8\xb2\xa9"), lookAndFeel.getAlertWindowMessageFont(), text, background);
    expectFound (picture, juce::String::fromUTF8 ("\xe7\x8c\xab"), lookAndFeel.getAlertWindowMessageFont(), text, background, false);
}

TEST_F (JapaneseDialogs, TheUpdateNoticeShowsItsJapaneseText)
{
    processor.updateAvailable = true;
    const auto picture = clickLogoAndPicture (editor->updateWindow);
    ASSERT_TRUE (picture.isValid());

    auto& window = *editor->updateWindow;
    auto& lookAndFeel = window.getLookAndFeel();
    const auto text = window.findColour (juce::AlertWindow::textColourId);
    const auto background = window.findColour (juce::AlertWindow::backgroundColourId);

    expectFound (picture, juce::String::fromUTF8 ("\xe6\x96\xb0\xe3\x83\xaa"), lookAndFeel.getAlertWindowTitleFont(), text, background);
    expectFound (picture, juce::String::fromUTF8 ("\xe5\x85\xa5\xe6\x89\x8b"), lookAndFeel.getAlertWindowMessageFont(), text, background);

    // The buttons' words, in each button's font and colours.
    for (const auto* word : { "\xe3\x81\xaf\xe3\x81\x84", "\xe3\x81\x84\xe3\x81\x84\xe3\x81\x88" })
    {
        auto* button = findButton (window, juce::String::fromUTF8 (word));
        ASSERT_NE (button, nullptr);
        const auto buttonPicture = button->createComponentSnapshot (button->getLocalBounds(), true, 1.0f);
        expectFound (buttonPicture, juce::String::fromUTF8 (word),
                     lookAndFeel.getTextButtonFont (*button, button->getHeight()),
                     button->findColour (juce::TextButton::textColourOffId), commonestColour (buttonPicture));
    }
}
