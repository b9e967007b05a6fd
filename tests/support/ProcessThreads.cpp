/*
 * Lists the threads of this process as sorted strings, on Windows from a system-wide snapshot and
 * elsewhere from the comm entry of each task under /proc/self/task.
 */
#include "ProcessThreads.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <tlhelp32.h>
#else
 #include <dirent.h>
#endif

std::vector<std::string> processThreads()
{
    std::vector<std::string> names;

   #if JUCE_WINDOWS
    const auto snapshot = CreateToolhelp32Snapshot (TH32CS_SNAPTHREAD, 0);

    if (snapshot != INVALID_HANDLE_VALUE)
    {
        THREADENTRY32 entry {};
        // Thread32First fails unless the size is filled in.
        entry.dwSize = sizeof (entry);

        // A thread snapshot covers every process, whatever id it was asked for, hence the test of
        // the owner.
        for (auto more = Thread32First (snapshot, &entry); more; more = Thread32Next (snapshot, &entry))
            if (entry.th32OwnerProcessID == GetCurrentProcessId())
                names.push_back ("thread " + std::to_string (entry.th32ThreadID));

        CloseHandle (snapshot);
    }
   #else
    if (auto* dir = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (dir))
        {
            // The kernel ends the name with a newline, which trim removes.
            const auto name = juce::File ("/proc/self/task/" + juce::String (entry->d_name) + "/comm").loadFileAsString().trim();

            // The first test drops the "." and ".." entries.
            if (entry->d_name[0] != '.' && name != "JUCE Timer")
                names.push_back (name.toStdString());
        }

        closedir (dir);
    }
   #endif

    std::sort (names.begin(), names.end());
    return names;
}
