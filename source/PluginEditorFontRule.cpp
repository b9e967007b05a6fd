// The editor's font rule: the process's default typeface chosen for the user's first language,
// so the dialogs (and a Standalone window's texts) are drawn in a face that has their characters.
#include "PluginEditor.h"

#include "LanguageTypefaces.h"
#include "PreferredLanguage.h"

juce::String OlvarAudioProcessorEditor::typefaceForLanguage (const juce::String& languageCode)
{
    if (languageCode.startsWith ("zh"))
        return "PingFang SC";

    if (languageCode.startsWith ("ja"))
        return "Arial Unicode MS";

    return {};
}

juce::String OlvarAudioProcessorEditor::installedTypefaceForLanguage (const juce::String& languageCode,
                                                                      const juce::StringArray& installedFaces,
                                                                      const juce::StringArray& coveringFaces)
{
    const auto named = typefaceForLanguage (languageCode);

    if (named.isEmpty() || installedFaces.contains (named))
        return named;

    for (const auto& face : coveringFaces)
        if (installedFaces.contains (face))
            return face;

    return {};
}

// Process-wide, and applied again by every editor.
void OlvarAudioProcessorEditor::applyDefaultFontRule()
{
    const auto language = olvar::getPreferredLanguage();

    if (typefaceForLanguage (language).isEmpty())
        return;

    // JUCE draws a whole text in one face: it must have the language and every character the
    // dialogs show in it, their Latin letters included.
    const auto typeface = installedTypefaceForLanguage (language, juce::Font::findAllTypefaceNames(),
                                                        olvar::typefacesDrawing (language, dialogTextsFor (language).all()));

    if (typeface.isNotEmpty())
        juce::Desktop::getInstance().getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (typeface);
}
