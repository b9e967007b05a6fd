// The fortified inline versions of read, open, poll and recv that glibc's headers give with
// _FORTIFY_SOURCE would clash with the replacements below.
#undef _FORTIFY_SOURCE

#include "RealtimeProbe.h"

#include "CallSites.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string_view>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  // Clang reports a sanitizer through __has_feature, GCC through the __SANITIZE_ macros below.
  // Without either the macro stays undefined, which #if reads as 0.
  #define OLVAR_PROBE_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define OLVAR_PROBE_SANITIZED 1
#endif
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  // Told apart from the address sanitizer because canCountAlignedAllocations answers differently
  // under it.
  #define OLVAR_PROBE_THREAD_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define OLVAR_PROBE_THREAD_SANITIZED 1
#endif

#if defined (_WIN32)
 #include <malloc.h>
#else
 #include <atomic>
 #include <cstdarg>
 #include <dlfcn.h>
 #include <execinfo.h>
 #include <fcntl.h>
 #include <malloc.h>
 #include <poll.h>
 #include <pthread.h>
 #include <sched.h>
 #include <semaphore.h>
 #include <sys/ioctl.h>
 #include <sys/mman.h>
 #include <sys/select.h>
 #include <sys/socket.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace
{
// All the probe's state is per thread: a probe sees the calls of the thread that made it and no
// others, and counting needs no lock or atomic. Probes on one thread share this state, so they
// must not overlap: a second one would reset the first one's counts, and its end would stop the
// watching for both.
thread_local bool watching = false;
thread_local size_t allocations = 0;
thread_local size_t locks = 0;
thread_local std::array<size_t, numCountedSystemCalls> systemCalls {};
// A fixed array, since recording a call must not itself allocate.
thread_local std::array<ProbedCall, ScopedRealtimeProbe::maxRecordedCalls> recordedCalls {};
thread_local size_t numRecordedCalls = 0;
thread_local size_t contendedLocks = 0;
thread_local std::uint64_t longestLockWait = 0;

// OLVAR_VALIDATE_TRACE_ALLOCATIONS=1 prints where each allocation, lock and system call that a
// probe sees comes from.
const bool traceAllocations = std::getenv ("OLVAR_VALIDATE_TRACE_ALLOCATIONS") != nullptr;

#if ! defined (_WIN32) && ! OLVAR_PROBE_SANITIZED
// The C library loads its unwinder on the first backtrace: done here, before any probe.
[[maybe_unused]] const bool unwinderLoaded = []
{
    // One frame is enough to make the load happen.
    void* frame = nullptr;
    return backtrace (&frame, 1) >= 0;
}();
#endif

// Keeps the call and the stack above its site, unwatched (the unwinder may take locks).
void record (ProbedCall::Kind kind, const char* function, const void* site) noexcept
{
    // The callers count before they record, so calls beyond the array's size still show in the
    // totals and only lack a description.
    if (numRecordedCalls >= recordedCalls.size())
        return;

    auto& call = recordedCalls[numRecordedCalls++];
    call.kind = kind;
    call.function = function;
    call.numFrames = 0;

    // The sanitizer hooks know no call site. The entry then keeps zero frames, which callerModule
    // and describeProbedCall check for.
    if (site == nullptr)
        return;

    // Stored before the stack is searched, so frames[0] is the call site even when the search
    // below finds no match.
    call.frames[call.numFrames++] = site;

   #if ! defined (_WIN32) && ! OLVAR_PROBE_SANITIZED
    // The write below goes through this program's own wrapper; still watched, it would be counted
    // and recorded in turn, again and again.
    watching = false;
    void* stack[32];
    const auto depth = backtrace (stack, 32);

    if (traceAllocations)
    {
        // Writes straight to standard error (descriptor 2), without the array that
        // backtrace_symbols would allocate.
        backtrace_symbols_fd (stack, depth, 2);
        // A separator lost on a debugging trace harms nothing.
        [[maybe_unused]] const auto written = write (2, "--\n", 3);
    }

    // Plain true is right here, because the note functions reach record only while watching.
    watching = true;

    // The stack starts with the probe's own functions, which are skipped up to the site. With
    // record, noteLock, the wrapper, site, A and B on it, the frames kept are site, A and B.
    // Comparing addresses works because both backtrace and __builtin_return_address give return
    // addresses.
    for (int i = 0; i < depth; ++i)
        if (stack[i] == site)
        {
            for (int j = i + 1; j < depth && call.numFrames < call.frames.size(); ++j)
                call.frames[call.numFrames++] = stack[j];

            break;
        }
   #endif
}

void noteAllocation (const char* function, const void* site) noexcept
{
    // Calls outside a probe stop here, so the replaced functions cost them little more than this
    // test.
    if (! watching)
        return;

    ++allocations;
    record (ProbedCall::Kind::allocation, function, site);
}

[[maybe_unused]] void noteLock (const char* function, const void* site) noexcept
{
    if (! watching)
        return;

    ++locks;
    record (ProbedCall::Kind::lock, function, site);
}

[[maybe_unused]] void noteSystemCall (size_t kind, const void* site) noexcept
{
    if (! watching)
        return;

    // The same index picks the counter and the name. It must be below numCountedSystemCalls, which
    // countAndCall checks at compile time.
    ++systemCalls[kind];
    record (ProbedCall::Kind::systemCall, countedSystemCalls[kind], site);
}

// Takes a lock as `take` does; when `tryToTake` finds it taken, counts the wait and times it.
template <typename TryToTake, typename Take>
int takeTimingAnyWait (TryToTake tryToTake, Take take)
{
    // Two cases leave here. Unwatched, the lock is simply taken. Watched, a try that gives 0 has
    // already taken the lock, so 0 is returned without calling take, which would block on a lock
    // this thread now holds. Any other result goes on to the timed take.
    if (! watching || tryToTake() == 0)
        return watching ? 0 : take();

    // A steady clock, so that a change of the system's time cannot distort the wait.
    const auto start = std::chrono::steady_clock::now();
    const auto result = take();
    const auto waited = (std::uint64_t) std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - start).count();
    ++contendedLocks;
    // The longest single wait, not the sum: waits of 200 ns and 500 ns leave 500 here and 2 in
    // contendedLocks.
    longestLockWait = std::max (longestLockWait, waited);
    return result;
}
} // namespace

ScopedRealtimeProbe::ScopedRealtimeProbe()
{
    allocations = 0;
    locks = 0;
    systemCalls = {};
    numRecordedCalls = 0;
    contendedLocks = 0;
    longestLockWait = 0;
    // Set last, when the counters are ready. The values read through the getters belong to the
    // current thread, so they have to be read on the thread that made the probe.
    watching = true;
}

ScopedRealtimeProbe::~ScopedRealtimeProbe() { watching = false; }
size_t ScopedRealtimeProbe::getAllocations() const { return allocations; }
size_t ScopedRealtimeProbe::getLocks() const { return locks; }
// The kind is a position in countedSystemCalls and is not checked here.
size_t ScopedRealtimeProbe::getSystemCalls (size_t kind) const { return systemCalls[kind]; }
size_t ScopedRealtimeProbe::getNumRecordedCalls() const { return numRecordedCalls; }
// The index must be below getNumRecordedCalls(). The constructor resets that number but not the
// array, so later entries may hold calls from an earlier probe.
const ProbedCall& ScopedRealtimeProbe::getRecordedCall (size_t index) const { return recordedCalls[index]; }
size_t ScopedRealtimeProbe::getContendedLocks() const { return contendedLocks; }
std::uint64_t ScopedRealtimeProbe::getLongestLockWaitNanoseconds() const { return longestLockWait; }

size_t ScopedRealtimeProbe::getSystemCalls() const
{
    size_t total = 0;

    for (const auto count : systemCalls)
        total += count;

    return total;
}

std::string callerModule (const ProbedCall& call)
{
    // Names the module of the direct call site, even when that is a system library;
    // describeProbedCall is the one that looks further up.
    return call.numFrames > 0 ? findCallSite (call.frames[0]).module : std::string ("?");
}

namespace
{
// The C and C++ runtimes and the loader call on behalf of whoever called them.
bool isSystemLibrary (const std::string& module)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that lets version suffixes through: "libc.so" fits "libc.so.6".
    for (const auto* prefix : { "libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux" })
        if (module.rfind (prefix, 0) == 0)
            return true;

    return false;
}
} // namespace

std::string describeProbedCall (const ProbedCall& call)
{
    // Without a frame there is nothing to look up, and frames[0] would not belong to this call.
    if (call.numFrames == 0)
        return std::string (call.function) + " (no call site in this build)";

    const auto site = findCallSite (call.frames[0]);
    auto text = std::string (call.function) + " from " + site.module + ": " + site.function;
    auto module = site.module;

    // The functions of the module that made the call, and through a system library to the
    // module that called that.
    for (size_t i = 1; i < call.numFrames; ++i)
    {
        // With frames in libstdc++.so, a.so, a.so and then host, the text names the first, crosses
        // into a.so because libstdc++.so is a system library, adds the second a.so function
        // without repeating the module, and stops at host because a.so is not a system library.
        const auto above = findCallSite (call.frames[i]);

        if (above.module == module)
            text += " < " + above.function;
        else if (isSystemLibrary (module))
            text += " < " + (module = above.module) + ": " + above.function;
        else
            break;
    }

    return text;
}

#if OLVAR_PROBE_SANITIZED

#include <sanitizer/allocator_interface.h>

namespace
{
// The sanitizer has its own allocator and calls this hook for allocations, whichever function
// asked for them, so they are all recorded as "malloc", without a site.
void onMalloc (const volatile void*, size_t) { noteAllocation ("malloc", nullptr); }
// The hooks are installed as a pair; frees are not counted.
void onFree (const volatile void*) {}

// Installed during static initialisation. Zero means the sanitizer refused the hooks, which
// allocationHooksInstalled passes on.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

// No locking or system call is wrapped in this build, so those counts stay 0. That means not
// counted, not that none were made.
bool ScopedRealtimeProbe::canCountLocks() { return false; }
bool ScopedRealtimeProbe::canCountSystemCalls() { return false; }
bool ScopedRealtimeProbe::canFindCallSites() { return false; }
bool allocationHooksInstalled() { return hooksInstalled != 0; }

#if OLVAR_PROBE_THREAD_SANITIZED
bool ScopedRealtimeProbe::canCountAlignedAllocations() { return false; }
#else
bool ScopedRealtimeProbe::canCountAlignedAllocations() { return true; }
#endif
size_t currentHeapBytes() { return __sanitizer_get_current_allocated_bytes(); }

#elif defined (_WIN32)

// Windows programs reach the C runtime's allocator inside msvcrt.dll, which cannot be replaced
// from here; C++'s own allocation functions can, so allocations made with new are counted (in
// this program, not inside a loaded plug-in module, which carries its own). Locks and system
// calls are not.
bool ScopedRealtimeProbe::canCountLocks() { return false; }
bool ScopedRealtimeProbe::canCountSystemCalls() { return false; }
bool ScopedRealtimeProbe::canFindCallSites() { return false; }
bool ScopedRealtimeProbe::canCountAlignedAllocations() { return false; }
// Nothing has to be installed at run time: defining the operators below is enough to replace them.
bool allocationHooksInstalled() { return true; }

size_t currentHeapBytes()
{
    size_t bytes = 0;
    _HEAPINFO entry {};

    // The zeroed entry makes the walk start at the first block. It ends on any result but _HEAPOK,
    // be it the end of the heap or an error, and blocks that are free are left out of the sum.
    while (_heapwalk (&entry) == _HEAPOK)
        if (entry._useflag == _USEDENTRY)
            bytes += entry._size;

    return bytes;
}

void* operator new (size_t size)
{
    noteAllocation ("operator new", __builtin_return_address (0));

    // new must return a non-null pointer even for size 0, where malloc may return null. That null
    // would be taken for a failure and thrown as bad_alloc, so one byte is asked for instead.
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    noteAllocation ("operator new[]", __builtin_return_address (0));

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Replaced along with new: the memory comes from malloc, so it has to go back through free.
void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { std::free (pointer); }

#else

bool ScopedRealtimeProbe::canCountLocks() { return true; }
bool ScopedRealtimeProbe::canCountSystemCalls() { return true; }
bool ScopedRealtimeProbe::canFindCallSites() { return true; }
bool ScopedRealtimeProbe::canCountAlignedAllocations() { return true; }
bool allocationHooksInstalled() { return true; }
// glibc's own figure for the bytes in use. It still holds with malloc replaced, because the
// functions below allocate through glibc's heap.
size_t currentHeapBytes() { return mallinfo2().uordblks; }

extern "C"
{
// The C library's allocator under names that are not replaced here. Finding it with dlsym instead
// could recurse, as dlsym may itself allocate.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    // The return address has to be taken in the replaced function itself: taken inside
    // noteAllocation, it would point into this function and not to its caller.
    noteAllocation ("malloc", __builtin_return_address (0));
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation ("calloc", __builtin_return_address (0));
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    // Counted at each call, even when the block stays where it is.
    noteAllocation ("realloc", __builtin_return_address (0));
    return __libc_realloc (pointer, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    noteAllocation ("aligned_alloc", __builtin_return_address (0));
    // aligned_alloc, memalign and posix_memalign all end in this one call, but each is recorded
    // under its own name.
    return __libc_memalign (alignment, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation ("memalign", __builtin_return_address (0));
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    noteAllocation ("posix_memalign", __builtin_return_address (0));
    *result = __libc_memalign (alignment, size);
    // posix_memalign tells success or failure by its return value, not through errno.
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* pointer)
{
    // Not counted, but replaced with the rest so that blocks return to the heap they came from.
    __libc_free (pointer);
}
}

void* operator new (size_t size)
{
    noteAllocation ("operator new", __builtin_return_address (0));

    // Calls __libc_malloc and not the malloc above, so that one new counts as one allocation,
    // under its own name. Size 0 becomes 1, because a null result here would be thrown as
    // bad_alloc.
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    noteAllocation ("operator new[]", __builtin_return_address (0));

    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

// Goes through the free above, which matches the __libc_malloc used by new.
void operator delete (void* pointer) noexcept { free (pointer); }
void operator delete[] (void* pointer) noexcept { free (pointer); }
void operator delete (void* pointer, size_t) noexcept { free (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { free (pointer); }

// The locking calls and the system calls, forwarded to the C library's own. Resolved on first
// use, unwatched: dlsym takes no pthread lock, but what it does is not the caller's.
namespace
{
template <typename Function>
Function next (Function& cached, const char* name)
{
    // The wrappers pass in a variable that outlives the call, so the lookup is made once and later
    // calls cost one comparison.
    if (cached == nullptr)
    {
        // The old value is put back, not true, since the first use may well come outside a probe.
        const auto wasWatching = watching;
        watching = false;
        // RTLD_NEXT finds the next definition after this one. An ordinary lookup would find the
        // wrapper itself, which would then call itself without end.
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
        watching = wasWatching;
    }

    return cached;
}

constexpr size_t kindOf (std::string_view name)
{
    // Used as a template argument, so the search runs at compile time. A name missing from the
    // table gives numCountedSystemCalls, which the static_assert in countAndCall turns into a
    // build error.
    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        if (name == countedSystemCalls[kind])
            return kind;

    return numCountedSystemCalls;
}

// Zeroed before any initialiser runs, so a call made very early finds null and looks its function
// up itself. Relaxed order is enough: the pointer stands alone, with no other data published
// through it, and threads that race to store it store the same address.
std::array<std::atomic<void*>, numCountedSystemCalls> systemCallFunctions {};

// Resolved before main as well, so that no wrapper needs dlsym later, when another thread may
// hold the loader's lock or a forked child must not take it. (A call before this runs resolves
// its own.)
[[maybe_unused]] const bool systemCallsResolved = []
{
    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        systemCallFunctions[kind].store (dlsym (RTLD_NEXT, countedSystemCalls[kind]), std::memory_order_relaxed);

    return true;
}();

// Counts one call of a kind and makes it through the C library's function of that name;
// `wrapper` only gives the function's type.
template <size_t kind, typename Function, typename... Args>
auto countAndCall (Function* /*wrapper*/, const void* site, Args... args)
{
    static_assert (kind < numCountedSystemCalls, "not a counted system call");
    // Counted before the call is made, so a call that fails counts too.
    noteSystemCall (kind, site);

    auto* function = reinterpret_cast<Function*> (systemCallFunctions[kind].load (std::memory_order_relaxed));

    // function is null here, so next makes the lookup, and the result is kept in the table for
    // later calls.
    if (function == nullptr)
        systemCallFunctions[kind].store (reinterpret_cast<void*> (next (function, countedSystemCalls[kind])),
                                         std::memory_order_relaxed);

    // Nothing runs after the call, so its result and errno reach the caller as the C library left
    // them.
    return function (args...);
}
} // namespace

extern "C"
{
// The waiting calls try first, so that a wait can be counted and timed.
int pthread_mutex_lock (pthread_mutex_t* m)
{
    // Counts one lock, though a contended call makes both a try and a lock. Both go to the C
    // library's functions, not to the pthread_mutex_trylock wrapper below, so nothing is counted
    // twice.
    noteLock ("pthread_mutex_lock", __builtin_return_address (0));
    static int (*real) (pthread_mutex_t*) = nullptr;
    static int (*realTry) (pthread_mutex_t*) = nullptr;
    return takeTimingAnyWait ([m] { return next (realTry, "pthread_mutex_trylock") (m); },
                              [m] { return next (real, "pthread_mutex_lock") (m); });
}

int pthread_mutex_trylock (pthread_mutex_t* m)
{
    // Counts the attempt, whether or not it gets the mutex. It cannot wait, so there is nothing to
    // time.
    noteLock ("pthread_mutex_trylock", __builtin_return_address (0));
    static int (*real) (pthread_mutex_t*) = nullptr;
    return next (real, "pthread_mutex_trylock") (m);
}

int pthread_mutex_timedlock (pthread_mutex_t* m, const struct timespec* t)
{
    // Counted as a lock, but a wait here adds nothing to the contended count or the longest wait.
    noteLock ("pthread_mutex_timedlock", __builtin_return_address (0));
    static int (*real) (pthread_mutex_t*, const struct timespec*) = nullptr;
    return next (real, "pthread_mutex_timedlock") (m, t);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    // Readers share the lock, so the try succeeds beside other readers and normally fails only
    // when a writer is in the way.
    noteLock ("pthread_rwlock_rdlock", __builtin_return_address (0));
    static int (*real) (pthread_rwlock_t*) = nullptr;
    static int (*realTry) (pthread_rwlock_t*) = nullptr;
    return takeTimingAnyWait ([l] { return next (realTry, "pthread_rwlock_tryrdlock") (l); },
                              [l] { return next (real, "pthread_rwlock_rdlock") (l); });
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    noteLock ("pthread_rwlock_wrlock", __builtin_return_address (0));
    static int (*real) (pthread_rwlock_t*) = nullptr;
    static int (*realTry) (pthread_rwlock_t*) = nullptr;
    return takeTimingAnyWait ([l] { return next (realTry, "pthread_rwlock_trywrlock") (l); },
                              [l] { return next (real, "pthread_rwlock_wrlock") (l); });
}

int pthread_spin_lock (pthread_spinlock_t* l)
{
    // Forwarded without a try, so time spent spinning is not measured.
    noteLock ("pthread_spin_lock", __builtin_return_address (0));
    static int (*real) (pthread_spinlock_t*) = nullptr;
    return next (real, "pthread_spin_lock") (l);
}

int sem_wait (sem_t* s)
{
    // sem_trywait gives 0 on success like the pthread calls, so the same helper serves. A wait
    // here means that the semaphore stood at zero.
    noteLock ("sem_wait", __builtin_return_address (0));
    static int (*real) (sem_t*) = nullptr;
    static int (*realTry) (sem_t*) = nullptr;
    return takeTimingAnyWait ([s] { return next (realTry, "sem_trywait") (s); }, [s] { return next (real, "sem_wait") (s); });
}

// The name is used twice in these wrappers: as text it selects, at compile time, the counter and
// the C library's function, and as a function it only lends its signature.
ssize_t read (int fd, void* data, size_t size) { return countAndCall<kindOf ("read")> (read, __builtin_return_address (0), fd, data, size); }
ssize_t write (int fd, const void* data, size_t size) { return countAndCall<kindOf ("write")> (write, __builtin_return_address (0), fd, data, size); }
int close (int fd) { return countAndCall<kindOf ("close")> (close, __builtin_return_address (0), fd); }
int fsync (int fd) { return countAndCall<kindOf ("fsync")> (fsync, __builtin_return_address (0), fd); }

// The mode is there only when the flags ask for it.
int open (const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    // The macro is true for flags such as O_CREAT that may create a file. Reading a mode that the
    // caller did not pass would be undefined, so otherwise 0 is forwarded, which open ignores.
    const auto mode = __OPEN_NEEDS_MODE (flags) ? va_arg (rest, mode_t) : mode_t {};
    va_end (rest);
    return countAndCall<kindOf ("open")> (open, __builtin_return_address (0), path, flags, mode);
}

int open64 (const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = __OPEN_NEEDS_MODE (flags) ? va_arg (rest, mode_t) : mode_t {};
    va_end (rest);
    // Code built for 64-bit file offsets may call this name instead of open, so it has a wrapper
    // and a counter of its own.
    return countAndCall<kindOf ("open64")> (open64, __builtin_return_address (0), path, flags, mode);
}

int openat (int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = __OPEN_NEEDS_MODE (flags) ? va_arg (rest, mode_t) : mode_t {};
    va_end (rest);
    // folder is the descriptor that a relative path starts from; the mode follows the same rule as
    // in open.
    return countAndCall<kindOf ("openat")> (openat, __builtin_return_address (0), folder, path, flags, mode);
}

int openat64 (int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start (rest, flags);
    const auto mode = __OPEN_NEEDS_MODE (flags) ? va_arg (rest, mode_t) : mode_t {};
    va_end (rest);
    return countAndCall<kindOf ("openat64")> (openat64, __builtin_return_address (0), folder, path, flags, mode);
}

int nanosleep (const timespec* duration, timespec* left)
{
    // The remaining time is written through the caller's own pointer, so an interrupted sleep can
    // be resumed as usual.
    return countAndCall<kindOf ("nanosleep")> (nanosleep, __builtin_return_address (0), duration, left);
}

int clock_nanosleep (clockid_t clock, int flags, const timespec* duration, timespec* left)
{
    return countAndCall<kindOf ("clock_nanosleep")> (clock_nanosleep, __builtin_return_address (0), clock, flags, duration, left);
}

int usleep (useconds_t microseconds) { return countAndCall<kindOf ("usleep")> (usleep, __builtin_return_address (0), microseconds); }
// noexcept here and on the wrappers below repeats glibc's declarations, with which these
// definitions have to agree.
int sched_yield() noexcept { return countAndCall<kindOf ("sched_yield")> (sched_yield, __builtin_return_address (0)); }

int poll (pollfd* fds, nfds_t count, int timeout) { return countAndCall<kindOf ("poll")> (poll, __builtin_return_address (0), fds, count, timeout); }

int ppoll (pollfd* fds, nfds_t count, const timespec* timeout, const sigset_t* mask)
{
    // Counts one call however long it waits; only the locking calls are timed.
    return countAndCall<kindOf ("ppoll")> (ppoll, __builtin_return_address (0), fds, count, timeout, mask);
}

int select (int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* timeout)
{
    return countAndCall<kindOf ("select")> (select, __builtin_return_address (0), count, reading, writing, failing, timeout);
}

int pselect (int count, fd_set* reading, fd_set* writing, fd_set* failing, const timespec* timeout, const sigset_t* mask)
{
    return countAndCall<kindOf ("pselect")> (pselect, __builtin_return_address (0), count, reading, writing, failing, timeout, mask);
}

// The request's one argument, whatever it is, travels as a pointer, as the C library passes it.
int ioctl (int fd, unsigned long request, ...) noexcept
{
    va_list rest;
    va_start (rest, request);
    auto* argument = va_arg (rest, void*);
    va_end (rest);
    return countAndCall<kindOf ("ioctl")> (ioctl, __builtin_return_address (0), fd, request, argument);
}

void* mmap (void* address, size_t size, int protection, int flags, int fd, off_t offset) noexcept
{
    // A failed mapping comes back as MAP_FAILED, not null, and is passed on untouched.
    return countAndCall<kindOf ("mmap")> (mmap, __builtin_return_address (0), address, size, protection, flags, fd, offset);
}

void* mmap64 (void* address, size_t size, int protection, int flags, int fd, off64_t offset) noexcept
{
    // The same call with a 64-bit offset type, under a name and a counter of its own.
    return countAndCall<kindOf ("mmap64")> (mmap64, __builtin_return_address (0), address, size, protection, flags, fd, offset);
}

int munmap (void* address, size_t size) noexcept { return countAndCall<kindOf ("munmap")> (munmap, __builtin_return_address (0), address, size); }

int madvise (void* address, size_t size, int advice) noexcept
{
    return countAndCall<kindOf ("madvise")> (madvise, __builtin_return_address (0), address, size, advice);
}

// Six arguments, the most any system call takes, as the C library's own syscall reads them.
long syscall (long number, ...) noexcept
{
    va_list rest;
    va_start (rest, number);
    std::array<long, 6> arguments {};

    // Read one by one in a loop because the order matters: va_arg written straight into the
    // argument list below could be evaluated in any order and mix the arguments up.
    for (auto& argument : arguments)
        argument = va_arg (rest, long);

    va_end (rest);
    // All direct system calls share the one "syscall" counter, whatever their number.
    return countAndCall<kindOf ("syscall")> (syscall, __builtin_return_address (0), number, arguments[0], arguments[1], arguments[2], arguments[3],
                                             arguments[4], arguments[5]);
}

int connect (int fd, const sockaddr* address, socklen_t size)
{
    return countAndCall<kindOf ("connect")> (connect, __builtin_return_address (0), fd, address, size);
}

ssize_t send (int fd, const void* data, size_t size, int flags)
{
    // Goes straight to the C library's send, not through the sendto wrapper below, so it counts
    // once.
    return countAndCall<kindOf ("send")> (send, __builtin_return_address (0), fd, data, size, flags);
}

ssize_t sendto (int fd, const void* data, size_t size, int flags, const sockaddr* address, socklen_t addressSize)
{
    return countAndCall<kindOf ("sendto")> (sendto, __builtin_return_address (0), fd, data, size, flags, address, addressSize);
}

ssize_t sendmsg (int fd, const msghdr* message, int flags)
{
    return countAndCall<kindOf ("sendmsg")> (sendmsg, __builtin_return_address (0), fd, message, flags);
}

ssize_t recv (int fd, void* data, size_t size, int flags)
{
    return countAndCall<kindOf ("recv")> (recv, __builtin_return_address (0), fd, data, size, flags);
}

ssize_t recvfrom (int fd, void* data, size_t size, int flags, sockaddr* address, socklen_t* addressSize)
{
    // addressSize is read and written by the call. The caller's pointer is forwarded, so the
    // sender's address and its size arrive directly in the caller's variables.
    return countAndCall<kindOf ("recvfrom")> (recvfrom, __builtin_return_address (0), fd, data, size, flags, address, addressSize);
}

ssize_t recvmsg (int fd, msghdr* message, int flags)
{
    return countAndCall<kindOf ("recvmsg")> (recvmsg, __builtin_return_address (0), fd, message, flags);
}
}

#endif
