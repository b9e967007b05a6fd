// olvar-validate: what probes saw across many process calls, for the realtime groups.
#pragma once

#include "RealtimeProbe.h"
#include "Runner.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace olvar::validate
{

class RealtimeTally
{
public:
    RealtimeTally();

    // One process call, measured by the probe that was alive around it alone (called while
    // that probe is alive, it allocates nothing).
    void add (const ScopedRealtimeProbe& probe, size_t frames);
    RealtimeTally& operator+= (const RealtimeTally& other);

    size_t getCalls() const { return calls; }
    size_t getFrames() const { return frames; }
    size_t getAllocations() const { return allocations; }
    size_t getLocks() const { return locks; }
    size_t getContendedLocks() const { return contendedLocks; }
    std::uint64_t getLongestLockWaitNanoseconds() const { return longestLockWait; }
    size_t getSystemCalls() const;

    // Fails the case on any allocation or system call (and on any lock when locks count),
    // naming the first calls seen and where they came from.
    void check (Case& test, const std::string& where, bool locksCount) const;

    // "400 calls (12800 frames): 0 heap allocations, 0 system calls, 2.00 locks per call, 3 waited
    // (longest 12.0 us)"; where locks are not counted it says so.
    std::string summary() const;

private:
    size_t calls = 0, frames = 0, allocations = 0, locks = 0, contendedLocks = 0;
    std::uint64_t longestLockWait = 0;
    std::array<size_t, numCountedSystemCalls> systemCalls {};
    // The first few allocations and system calls seen, and the first few locks.
    static constexpr size_t examplesKept = 4;
    std::vector<ProbedCall> examples, lockExamples;
};

} // namespace olvar::validate
