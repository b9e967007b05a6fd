/*
 * Makes a folder under a fresh name in the system's temporary folder, keeps it for as long as the
 * owning object lives, then deletes it with its contents. If no folder can be made, the helper
 * returns an empty File and the constructor turns that into an exception.
 */
#include "TestFolder.h"

#include <stdexcept>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cstdlib>
#endif

namespace
{
juce::File createUniqueFolder (const juce::String& prefix)
{
   #if JUCE_WINDOWS
    // CreateDirectory fails when the name exists, so a folder it makes is ours alone.
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = prefix + juce::String ((int) GetCurrentProcessId()) + "-"
                             + juce::String::toHexString (random.nextInt64());

        if (CreateDirectoryW (candidate.toWideCharPointer(), nullptr))
            return juce::File (candidate);

        // Just a taken name leads to another attempt; a different error ends the loop and gives
        // the empty File.
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }

    return {};
   #else
    // mkdtemp replaces the six X characters in place, so it needs a mutable string, which
    // afterwards holds the finished path.
    auto pattern = (prefix + "XXXXXX").toStdString();
    return mkdtemp (pattern.data()) != nullptr ? juce::File (pattern) : juce::File();
   #endif
}
} // namespace

TestFolder::TestFolder (const juce::String& purpose)
    : folder (createUniqueFolder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("olvar-" + purpose + "-")
                                      .getFullPathName()))
{
    if (folder == juce::File())
        throw std::runtime_error (("cannot create a temporary folder for " + purpose).toStdString());
}

TestFolder::~TestFolder()
{
    folder.deleteRecursively();
}
