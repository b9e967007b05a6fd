// olvar-render's pending files: temporary names, the atomic rename, and the clean-up on signals.
#include "PendingFile.h"

#include "Options.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <io.h>
#else
 #include <unistd.h>
#endif

namespace olvar::render
{
namespace
{
// Paths as the system's file calls take them: UTF-16 on Windows (its narrow calls take the
// ANSI code page, which cannot name every file), UTF-8 elsewhere.
#if JUCE_WINDOWS
using PathCharacter = wchar_t;

std::wstring systemPath (const juce::File& file)
{
    return file.getFullPathName().toWideCharPointer();
}

int removeFile (const PathCharacter* path)
{
    return _wunlink (path);
}
#else
using PathCharacter = char;

std::string systemPath (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

int removeFile (const PathCharacter* path)
{
    return ::unlink (path);
}
#endif

// Paths a signal handler may read: fixed storage, each slot claimed and published through a
// lock-free flag, so that renders on several threads can hold theirs at once. Two per job.
struct PendingSlot
{
    PathCharacter path[4096] {};
    std::atomic<int> state { 0 }; // free, being written, published
};

enum SlotState { freeSlot, writingSlot, publishedSlot };

std::array<PendingSlot, 2 * maxJobs + 4> pendingSlots;

int claimSlot (const juce::File& file)
{
    const auto path = systemPath (file);

    if (path.size() >= std::size (pendingSlots[0].path))
        return -1;

    for (size_t i = 0; i < pendingSlots.size(); ++i)
    {
        auto expected = (int) freeSlot;

        if (pendingSlots[i].state.compare_exchange_strong (expected, writingSlot))
        {
            std::memcpy (pendingSlots[i].path, path.c_str(), (path.size() + 1) * sizeof (PathCharacter));
            pendingSlots[i].state = publishedSlot;
            return (int) i;
        }
    }

    return -1;
}

void releaseSlot (int slot)
{
    if (slot >= 0)
        pendingSlots[(size_t) slot].state = freeSlot;
}

void removePendingFilesAndReraise (int signalNumber)
{
    for (auto& slot : pendingSlots)
        if (slot.state == publishedSlot)
            removeFile (slot.path);

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
} // namespace

PendingFile::PendingFile (const juce::File& targetFile)
    : target (targetFile)
{
    // One generator per thread: renders name their files at the same time. Seeded from the
    // clock, the thread and where this thread's generator lies (which differs between processes),
    // not std::random_device, which would bind the program to a newer glibc (arc4random).
    thread_local std::mt19937_64 random { (std::uint64_t) std::chrono::steady_clock::now().time_since_epoch().count()
                                          ^ (std::uint64_t) std::hash<std::thread::id>() (std::this_thread::get_id())
                                          ^ (std::uint64_t) reinterpret_cast<std::uintptr_t> (&random) };

    do
    {
        temporary = target.getSiblingFile ("." + target.getFileName() + ".tmp-"
                                           + juce::String::toHexString ((juce::int64) random()));
    } while (temporary.exists());

    slot = claimSlot (temporary);
}

PendingFile::~PendingFile()
{
    if (! committed)
        temporary.deleteFile();

    releaseSlot (slot);
}

bool PendingFile::commit (juce::String& error)
{
    // Both replace an existing target in one step: no moment without a complete file.
   #if JUCE_WINDOWS
    const auto moved = MoveFileExW (systemPath (temporary).c_str(), systemPath (target).c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    const auto reason = moved ? juce::String() : juce::String (std::system_category().message ((int) GetLastError()));
   #else
    const auto moved = std::rename (systemPath (temporary).c_str(), systemPath (target).c_str()) == 0;
    const auto reason = moved ? juce::String() : juce::String (std::strerror (errno));
   #endif

    if (! moved)
    {
        error = "cannot rename " + temporary.getFullPathName() + " to " + target.getFullPathName() + ": " + reason.trim();
        return false;
    }

    committed = true;
    releaseSlot (slot);
    slot = -1;
    return true;
}

void removePendingFilesOnSignals()
{
    // What ends a command-line program: an interrupt, a request to terminate and, where they
    // exist, the terminal hanging up (POSIX) and Ctrl+Break (Windows).
    constexpr int endingSignals[] = {
        SIGINT, SIGTERM,
       #ifdef SIGHUP
        SIGHUP,
       #endif
       #ifdef SIGBREAK
        SIGBREAK,
       #endif
    };

    for (const auto signalNumber : endingSignals)
        std::signal (signalNumber, removePendingFilesAndReraise);
}

} // namespace olvar::render
