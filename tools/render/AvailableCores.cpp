// The cores a process may use, from the system's own account of its affinity.
#include "AvailableCores.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <thread>

#if JUCE_WINDOWS
 #include <bitset>
 #include <windows.h>
#else
 #include <sched.h>
#endif

namespace olvar::render
{

int availableCores()
{
   #if JUCE_WINDOWS
    DWORD_PTR processMask = 0, systemMask = 0;

    if (GetProcessAffinityMask (GetCurrentProcess(), &processMask, &systemMask) != 0 && processMask != 0)
        return (int) std::bitset<sizeof (DWORD_PTR) * 8> (processMask).count();
   #else
    cpu_set_t cores;
    CPU_ZERO (&cores);

    if (sched_getaffinity (0, sizeof (cores), &cores) == 0)
        return std::max (1, CPU_COUNT (&cores));
   #endif

    return std::max (1, (int) std::thread::hardware_concurrency());
}

} // namespace olvar::render
