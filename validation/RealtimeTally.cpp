/*
 * Adds up what realtime probes recorded over many process calls, then turns the totals into failed
 * checks or a line of text. One probe at a time goes in through add, and += folds in another
 * tally; counts are summed, while the longest wait is a maximum. Beside the counts a few recorded
 * calls are kept as examples, locks apart from the rest, because check reports locks only on
 * request. Reporting leaves the tally unchanged.
 */
#include "RealtimeTally.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace olvar::validate
{
RealtimeTally::RealtimeTally()
{
    // Room for all the examples is taken up front, so that push_back in add does not have to grow
    // a vector while a probe is counting allocations.
    examples.reserve (examplesKept);
    lockExamples.reserve (examplesKept);
}

void RealtimeTally::add (const ScopedRealtimeProbe& probe, size_t callFrames)
{
    ++calls;
    frames += callFrames;
    allocations += probe.getAllocations();
    locks += probe.getLocks();
    contendedLocks += probe.getContendedLocks();
    longestLockWait = std::max (longestLockWait, probe.getLongestLockWaitNanoseconds());

    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        systemCalls[kind] += probe.getSystemCalls (kind);

    for (size_t i = 0; i < probe.getNumRecordedCalls(); ++i)
    {
        const auto& call = probe.getRecordedCall (i);
        auto& kept = call.kind == ProbedCall::Kind::lock ? lockExamples : examples;

        // Once a list holds four, later calls count in the totals but are not kept.
        if (kept.size() < examplesKept)
            kept.push_back (call);
    }
}

RealtimeTally& RealtimeTally::operator+= (const RealtimeTally& other)
{
    calls += other.calls;
    frames += other.frames;
    allocations += other.allocations;
    locks += other.locks;
    contendedLocks += other.contendedLocks;
    longestLockWait = std::max (longestLockWait, other.longestLockWait);

    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        systemCalls[kind] += other.systemCalls[kind];

    // The calls already here come first: with three kept, only the first of the other tally's
    // matching calls is added.
    for (const auto* from : { &other.examples, &other.lockExamples })
        for (const auto& call : *from)
            if (auto& kept = call.kind == ProbedCall::Kind::lock ? lockExamples : examples; kept.size() < examplesKept)
                kept.push_back (call);

    return *this;
}

size_t RealtimeTally::getSystemCalls() const
{
    size_t total = 0;

    for (const auto count : systemCalls)
        total += count;

    return total;
}

void RealtimeTally::check (Case& test, const std::string& where, bool locksCount) const
{
    std::string kinds;

    // Builds the list of kinds with its opening bracket but not the closing one, which the message
    // below adds only if some kind was counted.
    for (size_t kind = 0; kind < numCountedSystemCalls; ++kind)
        if (systemCalls[kind] > 0)
            kinds += describe (kinds.empty() ? " (" : ", ", countedSystemCalls[kind], " ", systemCalls[kind]);

    test.check (allocations == 0, describe (allocations, " heap allocations in ", where));
    test.check (getSystemCalls() == 0, describe (getSystemCalls(), " system calls in ", where, kinds, kinds.empty() ? "" : ")"));

    if (locksCount)
        test.check (locks == 0, describe (locks, " locks taken in ", where));

    // Each example is recorded as a failure of its own, indented to read as detail under the
    // counts. A Case prints five failures at most, so with both counts above zero and four
    // examples, the last one falls under "1 more".
    for (const auto& call : examples)
        test.check (false, "  " + describeProbedCall (call));

    // Without this condition, the recorded locks would fail a case that allows them.
    if (locksCount)
        for (const auto& call : lockExamples)
            test.check (false, "  " + describeProbedCall (call));
}

std::string RealtimeTally::summary() const
{
    std::ostringstream out;
    out << calls << " calls (" << frames << " frames): " << allocations << " heap allocations, ";

    if (! ScopedRealtimeProbe::canCountSystemCalls())
        out << "system calls and locks not counted in this build";
    else
    {
        // A tally without calls shows 0.00 instead of dividing by zero; 800 locks in 400 calls
        // show 2.00.
        out << getSystemCalls() << " system calls, " << std::fixed << std::setprecision (2)
            << (calls > 0 ? (double) locks / (double) calls : 0.0) << " locks per call, ";

        // Waits are held in nanoseconds, so 12000 prints as 12.0 us.
        if (contendedLocks == 0)
            out << "none waited";
        else
            out << contendedLocks << " waited (longest " << std::setprecision (1) << (double) longestLockWait / 1000.0 << " us)";
    }

    return out.str();
}

} // namespace olvar::validate
