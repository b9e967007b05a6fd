/*
 * Finds the installed bundle by trying one fixed name in each of the platform's folders, and words
 * the texts that tell the user where that was. The folder list is passed in, so a caller that
 * gives the same list to the search and to the message reports the places it tried.
 */
#include "PluginLocation.h"

namespace
{
const char* const bundleName = "Olvar.vst3";
}

juce::Array<juce::File> defaultPluginFolders()
{
   #if JUCE_WINDOWS
    const auto commonFiles = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", "C:\\Program Files\\Common Files");
    return { juce::File (commonFiles).getChildFile ("VST3") };
   #elif JUCE_MAC
    return { juce::File ("~/Library/Audio/Plug-Ins/VST3"), juce::File ("/Library/Audio/Plug-Ins/VST3") };
   #else
    return { juce::File ("~/.vst3"), juce::File ("/usr/lib/vst3"), juce::File ("/usr/local/lib/vst3") };
   #endif
}

std::optional<juce::File> findPluginIn (const juce::Array<juce::File>& folders)
{
    // Order decides: with a bundle in two folders, the earlier folder wins. Either a file or a
    // directory of that name counts.
    for (const auto& folder : folders)
        if (const auto bundle = folder.getChildFile (bundleName); bundle.exists())
            return bundle;

    return std::nullopt;
}

juce::String describeFolders (const juce::Array<juce::File>& folders)
{
    juce::StringArray names;

    for (const auto& folder : folders)
    {
       #if JUCE_WINDOWS
        names.add (folder.getFullPathName());
       #else
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        names.add (folder.isAChildOf (home) ? "~/" + folder.getRelativePathFrom (home) : folder.getFullPathName());
       #endif
    }

    if (names.size() < 2)
        return names.joinIntoString ("");

    // With three names, the first two are joined by commas and the last follows "or": "a, b or c".
    return names.joinIntoString (", ", 0, names.size() - 1) + " or " + names[names.size() - 1];
}

juce::String pluginNotFoundMessage (const juce::Array<juce::File>& folders)
{
    juce::StringArray paths;

    for (const auto& folder : folders)
        paths.add (folder.getChildFile (bundleName).getFullPathName());

    return "no plug-in found: looked for " + paths.joinIntoString (", ") + "; name the bundle with --plugin PATH";
}
