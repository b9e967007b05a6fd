// Where the tools look for the plug-in without --plugin: where the platform's hosts look, the
// first folder that holds Olvar.vst3 winning.

#include "PluginLocation.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

TEST (PluginLocation, DefaultFoldersAreWhereTheHostsLook)
{
   #if JUCE_WINDOWS
    // An unset variable gives the empty default and so a File that is no directory; the assertion
    // then stops the test before the comparisons.
    const juce::File commonFiles (juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", {}));
    ASSERT_TRUE (commonFiles.isDirectory()) << commonFiles.getFullPathName();
    EXPECT_EQ (defaultPluginFolders(), juce::Array<juce::File> ({ commonFiles.getChildFile ("VST3") }));
    EXPECT_EQ (describeFolders (defaultPluginFolders()), commonFiles.getChildFile ("VST3").getFullPathName());
   #elif JUCE_LINUX
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Comparing arrays compares order too, so this also pins the user's own folder ahead of the
    // two system ones.
    EXPECT_EQ (defaultPluginFolders(), juce::Array<juce::File> ({ home.getChildFile (".vst3"), juce::File ("/usr/lib/vst3"),
                                                                  juce::File ("/usr/local/lib/vst3") }));
    // The home folder is shortened to ~, and the last entry is joined with "or" instead of a
    // comma.
    EXPECT_EQ (describeFolders (defaultPluginFolders()), "~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3");
   #endif
}

TEST (PluginLocation, TheFirstFolderHoldingTheBundleWins)
{
    const TestFolder root ("plugin-location");
    const auto first = root.getChildFile ("first"), second = root.getChildFile ("second"), third = root.getChildFile ("third"),
               missing = root.getChildFile ("missing");

    for (const auto& folder : { first, second, third })
        ASSERT_TRUE (folder.createDirectory());

    // A file of another name, and a folder that does not exist, are passed over.
    ASSERT_TRUE (first.getChildFile ("Other.vst3").createDirectory());
    ASSERT_TRUE (second.getChildFile ("Olvar.vst3").createDirectory());
    ASSERT_TRUE (third.getChildFile ("Olvar.vst3").createDirectory());

    // Both second and third hold the bundle, so list order alone decides: here second wins, while
    // { third, second } below gives third.
    EXPECT_EQ (findPluginIn ({ missing, first, second, third }), second.getChildFile ("Olvar.vst3"));
    EXPECT_EQ (findPluginIn ({ third, second }), third.getChildFile ("Olvar.vst3"));
    EXPECT_EQ (findPluginIn ({ missing, first }), std::nullopt);
    EXPECT_EQ (findPluginIn ({}), std::nullopt);

    // The message gives the full bundle path for each folder searched, in search order, even for
    // the folder that does not exist.
    EXPECT_EQ (pluginNotFoundMessage ({ first, missing }),
               "no plug-in found: looked for " + first.getChildFile ("Olvar.vst3").getFullPathName() + ", "
                   + missing.getChildFile ("Olvar.vst3").getFullPathName() + "; name the bundle with --plugin PATH");
}
