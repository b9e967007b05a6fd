#include "PreferredLanguage.h"

#if JUCE_MAC
 #include <CoreFoundation/CoreFoundation.h>
#else
 #include <cstdlib>
#endif

#if JUCE_WINDOWS
 #include <windows.h>
 #include <vector>
#endif

namespace olvar
{

namespace
{
#if ! JUCE_MAC
// The first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that is set, as gettext reads them.
juce::String languageFromEnvironment()
{
    for (const auto* variable : { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" })
    {
        const auto* raw = std::getenv (variable);
        const auto value = raw != nullptr ? juce::String::fromUTF8 (raw) : juce::String();

        // LANGUAGE is a colon-separated priority list.
        if (const auto first = value.upToFirstOccurrenceOf (":", false, false); first.isNotEmpty())
            return first;
    }

    return {};
}
#endif

#if JUCE_WINDOWS
// The first of the user's preferred UI languages ("ja-JP"), from a list of names each ended by
// a null character, the whole list by a second one.
juce::String firstPreferredUiLanguage()
{
    ULONG count = 0, length = 0;

    if (! GetUserPreferredUILanguages (MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0)
        return {};

    std::vector<WCHAR> names (length);

    if (! GetUserPreferredUILanguages (MUI_LANGUAGE_NAME, &count, names.data(), &length))
        return {};

    return juce::String (names.data());
}
#endif
} // namespace

juce::String getPreferredLanguage()
{
   #if JUCE_MAC
    juce::String language;

    if (auto languages = CFLocaleCopyPreferredLanguages())
    {
        if (CFArrayGetCount (languages) > 0)
            language = juce::String::fromCFString ((CFStringRef) CFArrayGetValueAtIndex (languages, 0));

        CFRelease (languages);
    }

    return language;
   #elif JUCE_WINDOWS
    // The environment first, as on Linux, so a user (or a test) can choose; then the system's list.
    if (const auto fromEnvironment = languageFromEnvironment(); fromEnvironment.isNotEmpty())
        return fromEnvironment;

    return firstPreferredUiLanguage();
   #else
    return languageFromEnvironment();
   #endif
}

} // namespace olvar
