#pragma once

#include <string>
#include <vector>

// The threads of this process, sorted by name, leaving out JUCE's timer thread: a process-wide
// singleton that the first timer anywhere starts and nothing stops. Linux names each thread;
// Windows gives thread numbers.
std::vector<std::string> processThreads();
