#pragma once

#include <cstddef>
#include <iterator>

// The system calls a probe counts: the C library's wrappers that a plug-in reaches through its
// PLT, by name. syscall() counts as one kind whatever it asks for (futex waits go through it).
inline constexpr const char* countedSystemCalls[] {
    "read", "write", "open", "open64", "openat", "openat64", "close", "fsync",
    "nanosleep", "clock_nanosleep", "usleep", "sched_yield",
    "poll", "ppoll", "select", "pselect", "ioctl",
    "mmap", "mmap64", "munmap", "madvise", "syscall",
    "connect", "send", "sendto", "sendmsg", "recv", "recvfrom", "recvmsg",
};

inline constexpr size_t numCountedSystemCalls = std::size (countedSystemCalls);

// Counts heap allocations, lock acquisitions and system calls made by the calling thread while a
// probe is alive. Plain Linux builds replace malloc, the pthread locking calls and the system
// calls above for the whole program, so calls from inside a loaded bundle are seen too (the
// program exports them, so a bundle's PLT finds them first); sanitizer builds, whose runtimes
// own those symbols, count allocations through the sanitizer's hooks and cannot count locks or
// system calls; Windows builds count the program's own allocations with new and nothing else.
class ScopedRealtimeProbe
{
public:
    ScopedRealtimeProbe();
    ~ScopedRealtimeProbe();

    size_t getAllocations() const;
    size_t getLocks() const;

    // All the counted system calls together, or one kind (an index into countedSystemCalls).
    size_t getSystemCalls() const;
    size_t getSystemCalls (size_t kind) const;

    static bool canCountLocks();
    static bool canCountSystemCalls();

    ScopedRealtimeProbe (const ScopedRealtimeProbe&) = delete;
    ScopedRealtimeProbe& operator= (const ScopedRealtimeProbe&) = delete;
};

// Bytes the heap holds now (for leak checks across rounds of work).
size_t currentHeapBytes();

// Whether allocations are seen at all (the sanitizer hooks could be refused).
bool allocationHooksInstalled();
