/*
 * Returns everything after the program name, since both branches start at index 1; on Windows a
 * failed split of the command line gives an empty list.
 */
#include "CommandLine.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

juce::StringArray commandLineArguments (int argc, char** argv)
{
    juce::StringArray arguments;

   #if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;

    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // The array and its strings are one allocation, so a single free suffices once they are
        // copied.
        LocalFree (wide);
    }
   #else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
   #endif

    return arguments;
}
