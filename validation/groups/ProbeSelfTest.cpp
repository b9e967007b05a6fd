// olvar-validate's check of the realtime probe itself.
#include "ProbeSelfTest.h"

#include "CallSites.h"
#include "RealtimeProbe.h"
#include "Runner.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <vector>

#if ! defined (_WIN32)
 #include <dlfcn.h>
 #include <fcntl.h>
 #include <linux/futex.h>
 #include <malloc.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <sys/ioctl.h>
 #include <sys/mman.h>
 #include <sys/select.h>
 #include <sys/socket.h>
 #include <sys/syscall.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace olvar::validate
{
namespace
{
// Makes real allocation, lock and system calls inside a realtime probe and fails the case when the
// probe misses one or blames the wrong module for it. The builders allocations(), locks() and
// systemCalls() only prepare calls; checkEachIsSeen later runs each one in a fresh probe and reads
// the count. The prepared calls keep pointers to their arguments, so the objects they point to are
// static or at namespace scope and outlive the builders. For system calls, the list is also
// compared with countedSystemCalls in both directions before it is run.
struct DeliberateCall
{
    // Serves as the symbol to look up, the text in messages and, for system calls, the key kindOf
    // searches for, so it must be spelt exactly as in countedSystemCalls.
    std::string name;
    std::function<void()> make; // empty when the program's global scope has no such function
};

#if defined (_WIN32)

// Windows builds count the allocations made with new in this program.
std::vector<DeliberateCall> allocations()
{
    return { { "operator new", []
               {
                   // Reading the function through a volatile pointer hides the target from the
                   // optimiser, which could otherwise drop an allocation that is freed at once and
                   // leave nothing to count.
                   void* (*volatile allocate) (std::size_t) = &::operator new;
                   ::operator delete (allocate (16));
               } } };
}

// An empty list makes checkEachIsSeen do nothing. Were canCountSystemCalls() true in such a build,
// every kind would fail the coverage check for want of a call.
std::vector<DeliberateCall> locks() { return {}; }
std::vector<DeliberateCall> systemCalls() { return {}; }

#else

// A call of the function that the name binds to in a loaded plug-in (the first definition in
// the program's global scope), then `after` with its result: what undoes it, outside the count.
template <typename Function, typename After, typename... Args>
DeliberateCall deliberate (const char* name, After after, Args... args)
{
    // The lookup happens at run time because a direct call could be bound elsewhere or replaced by
    // a compiler builtin. Function is the full prototype, so variadic functions such as open and
    // syscall are called by the right convention.
    auto* function = reinterpret_cast<Function*> (dlsym (RTLD_DEFAULT, name));

    // A missing name is no error yet: the empty function is kept so that checkEachIsSeen can
    // report it by name.
    if (function == nullptr)
        return { name, {} };

    // Everything is captured by value, but a pointer argument copies only the address. The lookup
    // above and any allocation for storing this closure happen while the list is built, before a
    // probe exists, so they cannot be mistaken for the call under test.
    return { name, [=] { after (function (args...)); } };
}

// For calls that leave nothing to undo; it accepts a result of any type except void.
constexpr auto ignore = [] (auto) {};
// Used as the alignment as well as the size: 16 is a power of two, a multiple of the pointer size
// as posix_memalign demands, and a multiple of itself as aligned_alloc expects.
constexpr std::size_t size = 16;

// Receives the block from posix_memalign, which returns a status instead of the pointer.
void* allocated = nullptr;
// These four are initialised by locks(), which has to run before any of its calls is made.
pthread_mutex_t mutex;
pthread_rwlock_t rwlock;
pthread_spinlock_t spinlock;
sem_t semaphore;

std::vector<DeliberateCall> allocations()
{
    const auto freeIt = [] (void* pointer) { std::free (pointer); };

    // realloc of a null pointer acts as malloc, so its result is freed in the same way. The two
    // operator forms need their matching delete instead of free.
    std::vector<DeliberateCall> calls {
        deliberate<decltype (std::malloc)> ("malloc", freeIt, size),
        deliberate<decltype (std::calloc)> ("calloc", freeIt, std::size_t { 1 }, size),
        deliberate<decltype (std::realloc)> ("realloc", freeIt, static_cast<void*> (nullptr), size),
        // operator new and new[] (size_t), by their names in the 64-bit Itanium C++ ABI.
        deliberate<void* (std::size_t)> ("_Znwm", [] (void* pointer) { ::operator delete (pointer); }, size),
        deliberate<void* (std::size_t)> ("_Znam", [] (void* pointer) { ::operator delete[] (pointer); }, size),
    };

    // The five calls above are still returned and checked when the aligned ones cannot be counted.
    if (! ScopedRealtimeProbe::canCountAlignedAllocations())
    {
        std::cout << "  (this build does not count aligned allocations)\n";
        return calls;
    }

    calls.push_back (deliberate<decltype (::aligned_alloc)> ("aligned_alloc", freeIt, size, size));
    calls.push_back (deliberate<decltype (::memalign)> ("memalign", freeIt, size, size));
    // The cleanup ignores the int status it is handed and frees what was written through
    // &allocated.
    calls.push_back (deliberate<decltype (::posix_memalign)> ("posix_memalign", [] (int) { std::free (allocated); }, &allocated, size, size));
    return calls;
}

// Each takes a lock that is free and gives it back.
std::vector<DeliberateCall> locks()
{
    // The deadline is the epoch, long past. A free mutex is taken without regard to it, and a held
    // one would give a time-out instead of a hang.
    static const timespec past {};
    pthread_mutex_init (&mutex, nullptr);
    pthread_rwlock_init (&rwlock, nullptr);
    pthread_spin_init (&spinlock, PTHREAD_PROCESS_PRIVATE);
    // A count of 1 lets sem_wait go from 1 to 0 without blocking, and sem_post brings it back to
    // 1. Starting from 0, the wait would never return.
    sem_init (&semaphore, 0, 1);
    // Three calls in a row share this mutex and two share the rwlock, so each must release it. A
    // read lock left held, for example, would stop the write lock that follows.
    const auto unlockMutex = [] (int) { pthread_mutex_unlock (&mutex); };
    const auto unlockRwlock = [] (int) { pthread_rwlock_unlock (&rwlock); };

    return {
        deliberate<decltype (::pthread_mutex_lock)> ("pthread_mutex_lock", unlockMutex, &mutex),
        deliberate<decltype (::pthread_mutex_trylock)> ("pthread_mutex_trylock", unlockMutex, &mutex),
        deliberate<decltype (::pthread_mutex_timedlock)> ("pthread_mutex_timedlock", unlockMutex, &mutex, &past),
        deliberate<decltype (::pthread_rwlock_rdlock)> ("pthread_rwlock_rdlock", unlockRwlock, &rwlock),
        deliberate<decltype (::pthread_rwlock_wrlock)> ("pthread_rwlock_wrlock", unlockRwlock, &rwlock),
        deliberate<decltype (::pthread_spin_lock)> ("pthread_spin_lock", [] (int) { pthread_spin_unlock (&spinlock); }, &spinlock),
        deliberate<decltype (::sem_wait)> ("sem_wait", [] (int) { sem_post (&semaphore); }, &semaphore),
    };
}

// Each fails at once or does nothing (a closed descriptor, a path that cannot exist, a zero
// length or time-out, a futex wake with no waiter), but reaches the kernel as a plug-in's would.
std::vector<DeliberateCall> systemCalls()
{
    // Static because the closures keep these addresses until after the function has returned.
    // zeroTime is not const, as select takes a pointer to a timeval it may change.
    static char byte = 0;
    static int word = 0;
    static const timespec zero {};
    static timeval zeroTime {};
    static msghdr message {};
    // /dev/null is not a directory, so no path below it can be opened.
    static const char* const noFile = "/dev/null/olvar-probe";
    auto* buffer = static_cast<void*> (&byte);
    const int closed = -1;
    const std::size_t one = 1;

    // Argument types are deduced from what is written here, not from the prototype, hence the
    // casts on null pointers: a plain 0 would be stored as an int. The long values matter for
    // syscall, which is variadic and reads full registers. Every name in countedSystemCalls needs
    // an entry here.
    return {
        deliberate<decltype (::read)> ("read", ignore, closed, buffer, one),
        deliberate<decltype (::write)> ("write", ignore, closed, static_cast<const void*> (buffer), one),
        deliberate<decltype (::open)> ("open", ignore, noFile, O_RDONLY),
        deliberate<decltype (::open64)> ("open64", ignore, noFile, O_RDONLY),
        deliberate<decltype (::openat)> ("openat", ignore, AT_FDCWD, noFile, O_RDONLY),
        deliberate<decltype (::openat64)> ("openat64", ignore, AT_FDCWD, noFile, O_RDONLY),
        deliberate<decltype (::close)> ("close", ignore, closed),
        deliberate<decltype (::fsync)> ("fsync", ignore, closed),
        deliberate<decltype (::nanosleep)> ("nanosleep", ignore, &zero, static_cast<timespec*> (nullptr)),
        deliberate<decltype (::clock_nanosleep)> ("clock_nanosleep", ignore, CLOCK_MONOTONIC, 0, &zero, static_cast<timespec*> (nullptr)),
        deliberate<decltype (::usleep)> ("usleep", ignore, useconds_t { 0 }),
        deliberate<decltype (::sched_yield)> ("sched_yield", ignore),
        deliberate<decltype (::poll)> ("poll", ignore, static_cast<pollfd*> (nullptr), nfds_t { 0 }, 0),
        deliberate<decltype (::ppoll)> ("ppoll", ignore, static_cast<pollfd*> (nullptr), nfds_t { 0 }, &zero,
                                        static_cast<const sigset_t*> (nullptr)),
        deliberate<decltype (::select)> ("select", ignore, 0, static_cast<fd_set*> (nullptr), static_cast<fd_set*> (nullptr),
                                         static_cast<fd_set*> (nullptr), &zeroTime),
        deliberate<decltype (::pselect)> ("pselect", ignore, 0, static_cast<fd_set*> (nullptr), static_cast<fd_set*> (nullptr),
                                          static_cast<fd_set*> (nullptr), &zero, static_cast<const sigset_t*> (nullptr)),
        deliberate<decltype (::ioctl)> ("ioctl", ignore, closed, static_cast<unsigned long> (FIONREAD), &word),
        deliberate<decltype (::mmap)> ("mmap", ignore, static_cast<void*> (nullptr), std::size_t { 0 }, PROT_READ,
                                       MAP_PRIVATE | MAP_ANONYMOUS, closed, off_t { 0 }),
        deliberate<decltype (::mmap64)> ("mmap64", ignore, static_cast<void*> (nullptr), std::size_t { 0 }, PROT_READ,
                                         MAP_PRIVATE | MAP_ANONYMOUS, closed, off64_t { 0 }),
        deliberate<decltype (::munmap)> ("munmap", ignore, static_cast<void*> (nullptr), std::size_t { 0 }),
        deliberate<decltype (::madvise)> ("madvise", ignore, static_cast<void*> (nullptr), std::size_t { 0 }, MADV_NORMAL),
        deliberate<decltype (::syscall)> ("syscall", ignore, long { SYS_futex }, &word, long { FUTEX_WAKE_PRIVATE }, long { 1 },
                                          static_cast<void*> (nullptr), static_cast<void*> (nullptr), long { 0 }),
        deliberate<decltype (::connect)> ("connect", ignore, closed, static_cast<const sockaddr*> (nullptr), socklen_t { 0 }),
        deliberate<decltype (::send)> ("send", ignore, closed, static_cast<const void*> (buffer), one, 0),
        deliberate<decltype (::sendto)> ("sendto", ignore, closed, static_cast<const void*> (buffer), one, 0,
                                         static_cast<const sockaddr*> (nullptr), socklen_t { 0 }),
        deliberate<decltype (::sendmsg)> ("sendmsg", ignore, closed, static_cast<const msghdr*> (&message), 0),
        deliberate<decltype (::recv)> ("recv", ignore, closed, buffer, one, 0),
        deliberate<decltype (::recvfrom)> ("recvfrom", ignore, closed, buffer, one, 0, static_cast<sockaddr*> (nullptr),
                                           static_cast<socklen_t*> (nullptr)),
        deliberate<decltype (::recvmsg)> ("recvmsg", ignore, closed, &message, 0),
    };
}

#endif

// Makes each call inside a probe of its own and checks that `seen` finds it there.
void checkEachIsSeen (Case& test, const std::vector<DeliberateCall>& calls, const char* what,
                      const std::function<size_t (const ScopedRealtimeProbe&, const std::string&)>& seen)
{
    for (const auto& call : calls)
    {
        // Calling an empty std::function would throw, so a missing function fails the case and is
        // skipped; the remaining calls are still tried.
        if (! test.check (call.make != nullptr, describe ("no ", call.name, " in the program's global scope")))
            continue;

        size_t count = 0;
        ProbedCall first;

        {
            // The inner scope ends the probe before test.check and describe run, since building
            // their strings may allocate. That is why count and first are declared outside it.
            const ScopedRealtimeProbe probe;
            call.make();
            count = seen (probe, call.name);

            // With nothing recorded there is no entry 0 to read, and first stays as constructed.
            if (probe.getNumRecordedCalls() > 0)
                first = probe.getRecordedCall (0);
        }

        test.check (count > 0, describe ("the probe did not see the ", what, " ", call.name, " made inside it"));

        // Made from this program's own code, so it must be put down to this program.
        if (count > 0 && ScopedRealtimeProbe::canFindCallSites())
            test.check (callerModule (first) == programModuleName(),
                        describe ("the probe put the ", what, " ", call.name, " made here down to ", describeProbedCall (first)));
    }
}

size_t kindOf (const std::string& name)
{
    // Compares text, not pointers, and gives the index of the match: the third name gives 2. An
    // unknown name gives the table's length, which callers must test before using it as an index.
    return (size_t) std::distance (std::begin (countedSystemCalls),
                                   std::find_if (std::begin (countedSystemCalls), std::end (countedSystemCalls),
                                                 [&] (const char* counted) { return name == counted; }));
}
} // namespace

void checkProbeSeesWhatItCounts()
{
    Case test ("probe-sees-what-it-counts");
    // The allocation and lock counts are totals that ignore the name, so one probe per call is
    // what ties a count to a function.
    checkEachIsSeen (test, allocations(), "allocation", [] (const auto& probe, const auto&) { return probe.getAllocations(); });

    if (ScopedRealtimeProbe::canCountLocks())
        checkEachIsSeen (test, locks(), "lock", [] (const auto& probe, const auto&) { return probe.getLocks(); });
    else
        std::cout << "  (this build does not count locks)\n";

    if (! ScopedRealtimeProbe::canCountSystemCalls())
    {
        std::cout << "  (this build does not count system calls)\n";
        return;
    }

    // One deliberate call for every kind the probe counts, and none it does not.
    const auto calls = systemCalls();
    // One flag for each kind, at the index kindOf gives.
    std::vector<bool> covered (numCountedSystemCalls, false);

    // An unknown name fails the check and skips the assignment, which keeps the index inside
    // covered. A name listed twice just sets its flag again.
    for (const auto& call : calls)
        if (const auto kind = kindOf (call.name); test.check (kind < numCountedSystemCalls, call.name + " is not counted"))
            covered[kind] = true;

    // The other direction: a kind added to countedSystemCalls without a call in systemCalls()
    // fails here by name.
    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        test.check (covered[kind], describe ("no deliberate call shows that ", countedSystemCalls[kind], " is counted"));

    // Unlike the totals above, this count is read for the call's own kind, so being counted under
    // another name does not pass.
    checkEachIsSeen (test, calls, "system call",
                     [] (const auto& probe, const auto& name) { return probe.getSystemCalls (kindOf (name)); });
}

} // namespace olvar::validate
