// The user's first language, which picks the dialogs' language and the default typeface.

#include "PreferredLanguage.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
struct LanguageCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    // No value means the variable is unset; an empty string means it is set to nothing. Both must
    // fall through to the next variable.
    std::optional<std::string> language, lcAll, lcMessages, lang;
    const char* expected;
};

// googletest finds this by argument lookup; without it, a failure would print the struct as raw
// bytes.
void PrintTo (const LanguageCase& c, std::ostream* os) { *os << c.name; }

class PreferredLanguageTest : public ::testing::TestWithParam<LanguageCase>
{
};
} // namespace

TEST_P (PreferredLanguageTest, TheFirstVariableSetWins)
{
    const auto& c = GetParam();
    // All four are controlled in each case, so the machine's own locale cannot leak in. They are
    // listed in order of precedence.
    const ScopedEnvironment language ("LANGUAGE", c.language), lcAll ("LC_ALL", c.lcAll),
        lcMessages ("LC_MESSAGES", c.lcMessages), lang ("LANG", c.lang);

    EXPECT_EQ (olvar::getPreferredLanguage(), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, PreferredLanguageTest,
    ::testing::Values (
        LanguageCase { "LanguageListTakesItsFirst", "ja_JP:en_GB", "de_DE.UTF-8", {}, "fr_FR.UTF-8", "ja_JP" },
        LanguageCase { "LcAllBeforeLang", {}, "de_DE.UTF-8", "it_IT", "fr_FR.UTF-8", "de_DE.UTF-8" },
        LanguageCase { "LcMessagesBeforeLang", {}, {}, "it_IT", "fr_FR.UTF-8", "it_IT" },
        LanguageCase { "EmptyValuesAreSkipped", "", "", {}, "ja_JP.UTF-8", "ja_JP.UTF-8" },
        LanguageCase { "LangAlone", {}, {}, {}, "en_US.UTF-8", "en_US.UTF-8" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// With none of the variables set, Linux names no language, and Windows asks the system for the
// user's preferred UI languages.
TEST (PreferredLanguage, WithoutTheVariablesComesFromTheSystemOrNowhere)
{
    const ScopedEnvironment language ("LANGUAGE", {}), lcAll ("LC_ALL", {}), lcMessages ("LC_MESSAGES", {}),
        lang ("LANG", {});

   #if JUCE_WINDOWS
    // The answer depends on the machine, so only its length is checked: a language code has at
    // least two letters.
    EXPECT_GE (olvar::getPreferredLanguage().length(), 2) << olvar::getPreferredLanguage();
   #elif ! JUCE_MAC
    EXPECT_EQ (olvar::getPreferredLanguage(), "");
   #endif
}
