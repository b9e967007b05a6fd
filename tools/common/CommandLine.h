#pragma once

#include <juce_core/juce_core.h>

// The program's arguments (without its name) as text. POSIX hands them over as UTF-8 bytes;
// Windows hands main() its arguments in the ANSI code page, which cannot hold every file name,
// so there they are read again from the UTF-16 command line.
juce::StringArray commandLineArguments (int argc, char** argv);
