#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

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

// One call a probe saw, kept to say where it came from: the function called, and the return
// addresses of the stack that made it, the call's own site first. Sanitizer builds keep no
// addresses (their allocation hooks run inside the allocator); Windows builds only the site.
struct ProbedCall
{
    enum class Kind { allocation, lock, systemCall };

    Kind kind = Kind::allocation;
    const char* function = "";
    std::array<const void*, 8> frames {};
    size_t numFrames = 0;
};

// "malloc from Olvar.so: juce::A::b() < juce::C::d()": the function called, the module that
// called it and the functions in that module on the way there, innermost first. Reads the
// modules' symbols: call it after measuring.
std::string describeProbedCall (const ProbedCall&);

// The file name of the module (program or shared library) whose code made the call.
std::string callerModule (const ProbedCall&);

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

    // The first calls seen, in order.
    static constexpr size_t maxRecordedCalls = 16;
    size_t getNumRecordedCalls() const;
    const ProbedCall& getRecordedCall (size_t index) const;

    // Lock acquisitions that found the lock taken and had to wait, and the longest such wait
    // (pthread mutexes, read-write locks and semaphores).
    size_t getContendedLocks() const;
    std::uint64_t getLongestLockWaitNanoseconds() const;

    static bool canCountLocks();
    static bool canCountSystemCalls();
    // Whether recorded calls carry the stack that made them.
    static bool canFindCallSites();
    // Whether aligned_alloc, memalign and posix_memalign are seen (ThreadSanitizer's allocation
    // hooks miss them).
    static bool canCountAlignedAllocations();

    ScopedRealtimeProbe (const ScopedRealtimeProbe&) = delete;
    ScopedRealtimeProbe& operator= (const ScopedRealtimeProbe&) = delete;
};

// Bytes the heap holds now (for leak checks across rounds of work).
size_t currentHeapBytes();

// Whether allocations are seen at all (the sanitizer hooks could be refused).
bool allocationHooksInstalled();
