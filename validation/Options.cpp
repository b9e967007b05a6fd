// olvar-validate's command line: the options, their parsing and the help text.
#include "Options.h"

#include "CommandLine.h"
#include "PluginLocation.h"

#include <limits>

namespace olvar::validate
{

namespace
{
// The words after an indent, as many to a line as fit in 80 columns.
juce::String wrapped (const juce::StringArray& words, int indent)
{
    // Words are gathered in line, and text takes a line only once the next word no longer fits, so
    // a word is not split and one too long for the width stands alone.
    const auto margin = juce::String::repeatedString (" ", indent);
    juce::String text, line;

    for (const auto& word : words)
    {
        // The 1 is the space before the word. With the group names at indent 18, the first eight
        // reach 56 characters up to "instances"; adding "realtime" would give 18 + 56 + 1 + 8 =
        // 83, so it starts the second line.
        if (line.isNotEmpty() && indent + line.length() + 1 + word.length() > 80)
        {
            text << margin << line << "\n";
            line.clear();
        }

        line << (line.isEmpty() ? "" : " ") << word;
    }

    // The loop leaves the last line unwritten, so it is added here. With no words the result is
    // the margin and a line break.
    return text + margin + line + "\n";
}
} // namespace

juce::String usageText (const juce::StringArray& groupNames)
{
    juce::String text;
    // The preprocessor branches sit inside one run of joined string literals, so each has to end
    // in the middle of the --plugin description, where the folder list goes on. The default seed
    // is spelled out in this text as well as set in Options, so both have to change together.
    text << "usage: olvar-validate [--plugin PATH] [--group NAME]... [--quick] [--seed N]\n"
            "                      [--verbose]\n"
            "\n"
           #if OLVAR_VALIDATE_LV2
            "Loads an Olvar plug-in bundle as hosts do, a VST3 through JUCE's hosting or an\n"
            "LV2 through lilv, and runs named cases in groups; a failed case prints why, and\n"
            "the last line counts the cases passed and failed.\n"
            "\n"
            "Options:\n"
            "  --plugin PATH   the bundle: a VST3 (NAME.vst3) or an LV2 bundle folder\n"
            "                  (NAME.lv2); by default Olvar.vst3 from the first of\n"
           #else
            "Loads the Olvar VST3 bundle through JUCE's hosting and runs named cases in\n"
            "groups; a failed case prints why, and the last line counts the cases passed and\n"
            "failed.\n"
            "\n"
            "Options:\n"
            "  --plugin PATH   the VST3 bundle; by default Olvar.vst3 from the first of\n"
           #endif
            "                  " << describeFolders (defaultPluginFolders()) << " that holds one\n"
            "  --group NAME    run this group only (may be repeated):\n"
         << wrapped (groupNames, 18)
         << "  --quick         smaller tables of rates and block sizes\n"
            "  --seed N        seed of the random cases, 0 to 4294967295 (default 20240501)\n"
            "  --verbose       print every case\n"
            "  -h, --help      show this text\n"
            "  --version       show the version\n"
            "Exit status: 0 when every case passed, 1 when a case failed or the plug-in\n"
            "cannot be loaded, 2 for a usage error.\n"
            "\n"
            "See docs/testing.md (olvar-validate) in the source for what each group checks.\n";
    return text;
}

// Only the fields whose options appear are written, so the defaults in Options stand for the rest.
// A repeated --plugin replaces the earlier path, while --group adds to the list. The path is
// returned and options.plugin left alone, so that the caller can tell no path from a given one and
// search the default folders.
std::optional<juce::File> readArguments (const juce::StringArray& args, const juce::StringArray& groupNames, Options& options)
{
    ArgumentReader reader (args);
    std::optional<juce::File> plugin;

    while (reader.next())
    {
        const auto& option = reader.getOption();

        if (! reader.isOption())
        {
            ArgumentReader::fail ("unexpected argument '" + reader.getOperand() + "' (see --help)");
        }
        else if (option == "--plugin")
        {
            // A relative path is taken from the working directory; an absolute one replaces it.
            plugin = juce::File::getCurrentWorkingDirectory().getChildFile (reader.path());
        }
        else if (option == "--group")
        {
            const auto name = reader.value();

            // The match is exact, case included. An unknown name let through would select no group
            // in runGroups, and a run with no cases has no failures, so it would exit as a
            // success.
            if (! groupNames.contains (name))
                ArgumentReader::fail ("--group must be one of " + groupNames.joinIntoString (", ") + ", not '" + name + "'");

            options.groups.add (name);
        }
        else if (option == "--seed")
        {
            // The limits passed are those of uint32_t, the type the seed is kept in, so a number
            // within them survives the cast unchanged.
            options.seed = (uint32_t) reader.wholeNumber (0, std::numeric_limits<uint32_t>::max());
        }
        else if (option == "--quick" || option == "--verbose")
        {
            // Both options are plain flags, so one branch serves them: the conditional expression
            // yields the field itself, not a copy, and the assignment sets it.
            reader.noValue();
            (option == "--quick" ? options.quick : options.verbose) = true;
        }
        else
        {
            reader.unknownOption();
        }
    }

    return plugin;
}

} // namespace olvar::validate
