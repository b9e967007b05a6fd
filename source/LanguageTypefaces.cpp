/*
 * Finds the installed typefaces that can draw a given text in a given language, best choice first.
 * The text is reduced to its distinct visible characters, and a face is listed only if it has a
 * glyph for all of them. Windows asks GDI for the faces of the language's character set and tests
 * each one; Linux and BSD filter fontconfig's sorted fonts by coverage and language. Other
 * platforms return an empty list, which is also the result when nothing fits, so callers must
 * handle it.
 */
#include "LanguageTypefaces.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <algorithm>
 #include <vector>
#elif JUCE_LINUX || JUCE_BSD
 #include <fontconfig/fontconfig.h>
#endif

namespace olvar
{
namespace
{
#if JUCE_WINDOWS || JUCE_LINUX || JUCE_BSD
// Chinese in traditional characters: zh-Hant, and the regions that write them.
bool isTraditionalChinese (const juce::String& languageCode)
{
    // Brings both spellings to one form, so "zh_TW" and "zh-tw" match "-tw". A bare "zh" matches
    // no mark and counts as simplified.
    const auto code = languageCode.toLowerCase().replaceCharacter ('_', '-');

    for (const auto* mark : { "-hant", "-tw", "-hk", "-mo" })
        if (code.contains (mark))
            return true;

    return false;
}

// The characters that need a glyph: all but line breaks and spaces.
juce::String visibleCharacters (const juce::String& text)
{
    juce::String visible;

    // Each character is kept once, in order of first appearance: "ab a" gives "ab".
    for (const auto character : text)
        if (! juce::CharacterFunctions::isWhitespace (character) && ! visible.containsChar (character))
            visible += juce::String::charToString (character);

    return visible;
}
#endif

#if JUCE_WINDOWS
int CALLBACK addFaceName (const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM names)
{
    // "@Name" is the same face turned for vertical text.
    if (const juce::String name (font->lfFaceName); ! name.startsWithChar ('@'))
        reinterpret_cast<juce::StringArray*> (names)->addIfNotAlreadyThere (name);

    // Zero would end the enumeration after this face.
    return 1;
}

bool faceHasGlyphs (HDC context, const juce::String& face, const juce::String& characters)
{
    LOGFONTW description {};
    description.lfCharSet = DEFAULT_CHARSET;
    // The limit is in bytes, not characters, hence sizeof the whole array.
    face.copyToUTF16 (reinterpret_cast<juce::CharPointer_UTF16::CharType*> (description.lfFaceName), sizeof (description.lfFaceName));

    auto* font = CreateFontIndirectW (&description);
    auto* previous = SelectObject (context, font);

    const auto wide = characters.toUTF16();
    const auto count = (int) juce::CharPointer_UTF16 (wide).length();
    std::vector<WORD> glyphs ((size_t) count);
    // GDI writes 0xffff for a character the face lacks, so one such entry rejects the face. A
    // failed call returns something other than count and rejects it too.
    const auto found = GetGlyphIndicesW (context, reinterpret_cast<LPCWSTR> (wide.getAddress()), count, glyphs.data(),
                                         GGI_MARK_NONEXISTING_GLYPHS) == (DWORD) count
                       && std::find (glyphs.begin(), glyphs.end(), (WORD) 0xffff) == glyphs.end();

    // The font must be out of the context before it can be deleted.
    SelectObject (context, previous);
    DeleteObject (font);
    return found;
}

juce::StringArray facesForCharacterSet (BYTE characterSet, const juce::String& characters)
{
    juce::StringArray names, drawing;
    LOGFONTW font {};
    font.lfCharSet = characterSet;

    if (auto* context = GetDC (nullptr))
    {
        // The callback fills names before this call returns, so the glyph tests below run on a
        // finished list. Without a screen context the result stays empty.
        EnumFontFamiliesExW (context, &font, addFaceName, reinterpret_cast<LPARAM> (&names), 0);

        for (const auto& name : names)
            if (faceHasGlyphs (context, name, characters))
                drawing.add (name);

        ReleaseDC (nullptr, context);
    }

    return drawing;
}
#elif JUCE_LINUX || JUCE_BSD
// Fontconfig's name of the language: "ja", "zh-cn", "zh-tw".
juce::String fontconfigLanguage (const juce::String& languageCode)
{
    // Only the first two letters count here: "ja-JP" gives "ja". Chinese needs the full code to
    // choose its territory.
    const auto language = languageCode.substring (0, 2).toLowerCase();

    if (language != "zh")
        return language;

    return isTraditionalChinese (languageCode) ? "zh-tw" : "zh-cn";
}

// The families of fontconfig's sorted fonts that have every needed character and whose
// languages match: the language itself, or (acceptOtherTerritory) the same language of
// another territory.
void addFamiliesDrawing (FcFontSet& fonts, const FcChar8* language, bool acceptOtherTerritory, FcCharSet& needed,
                         juce::StringArray& names)
{
    for (int i = 0; i < fonts.nfont; ++i)
    {
        FcLangSet* languages = nullptr;
        FcCharSet* characters = nullptr;

        // A font that does not state its languages or characters is skipped. Both pointers belong
        // to the font's pattern and must not be freed here.
        if (FcPatternGetLangSet (fonts.fonts[i], FC_LANG, 0, &languages) != FcResultMatch
            || FcPatternGetCharSet (fonts.fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch
            || ! FcCharSetIsSubset (&needed, characters))
            continue;

        const auto match = FcLangSetHasLang (languages, language);

        if (match != FcLangEqual && ! (acceptOtherTerritory && match == FcLangDifferentTerritory))
            continue;

        FcChar8* family = nullptr;

        // A font can carry several family names, so n runs until there are no more.
        for (int n = 0; FcPatternGetString (fonts.fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
            names.addIfNotAlreadyThere (juce::String::fromUTF8 (reinterpret_cast<const char*> (family)));
    }
}
#endif
} // namespace

juce::StringArray typefacesDrawing (const juce::String& languageCode, const juce::String& text)
{
    juce::StringArray names;
    const auto language = languageCode.substring (0, 2);

   #if JUCE_WINDOWS
    juce::StringArray ownFaces;
    const auto characters = visibleCharacters (text);

    if (language == "ja")
    {
        ownFaces = { "Yu Gothic UI", "Meiryo UI", "Meiryo", "MS UI Gothic" };
        names = facesForCharacterSet (SHIFTJIS_CHARSET, characters);
    }
    else if (language == "zh" && isTraditionalChinese (languageCode))
    {
        ownFaces = { "Microsoft JhengHei UI", "Microsoft JhengHei", "PMingLiU" };
        names = facesForCharacterSet (CHINESEBIG5_CHARSET, characters);
    }
    else if (language == "zh")
    {
        ownFaces = { "Microsoft YaHei UI", "Microsoft YaHei", "SimHei", "SimSun" };
        names = facesForCharacterSet (GB2312_CHARSET, characters);
    }

    // Walking backwards and moving each hit to the front leaves the hits in ownFaces' order. { A,
    // Meiryo, Yu Gothic UI } becomes { Meiryo, A, Yu Gothic UI }, then { Yu Gothic UI, Meiryo, A
    // }.
    for (int i = ownFaces.size(); --i >= 0;)
        if (names.contains (ownFaces[i]))
            names.move (names.indexOf (ownFaces[i]), 0);
   #elif JUCE_LINUX || JUCE_BSD
    if (language.isEmpty())
        return names;

    const auto fcLanguage = fontconfigLanguage (languageCode);
    // Points into fcLanguage, which must outlive each use of it.
    const auto* languageName = reinterpret_cast<const FcChar8*> (fcLanguage.toRawUTF8());
    auto* pattern = FcPatternCreate();
    FcPatternAddString (pattern, FC_FAMILY, reinterpret_cast<const FcChar8*> ("sans-serif"));
    FcPatternAddString (pattern, FC_LANG, languageName);
    // Both substitutions have to be applied to the pattern before FcFontSort.
    FcConfigSubstitute (nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute (pattern);

    auto* needed = FcCharSetCreate();
    for (const auto character : visibleCharacters (text))
        FcCharSetAddChar (needed, (FcChar32) character);

    FcResult result = FcResultNoMatch;

    // FcFalse keeps fonts that add no characters beyond earlier ones; trimming could drop a font
    // that covers the text by itself.
    if (auto* fonts = FcFontSort (nullptr, pattern, FcFalse, nullptr, &result))
    {
        // Exact language matches are added first, so they precede fonts of another territory. The
        // second pass meets them again, but names already listed are not repeated.
        addFamiliesDrawing (*fonts, languageName, false, *needed, names);
        addFamiliesDrawing (*fonts, languageName, true, *needed, names);
        FcFontSetDestroy (fonts);
    }

    FcCharSetDestroy (needed);
    FcPatternDestroy (pattern);
   #else
    juce::ignoreUnused (language, text);
   #endif

    return names;
}

} // namespace olvar
