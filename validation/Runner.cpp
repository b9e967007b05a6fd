// olvar-validate's runner: cases, tallies and the groups run in order.
#include "Runner.h"

#include <chrono>
#include <iostream>
#include <map>

namespace olvar::validate
{
namespace
{
struct Tally
{
    int passed = 0;
    int failed = 0;
};

// State shared by runGroups and the cases: runGroups sets currentGroup, and each Case reads it for
// its name and again for its count. Nothing here is locked.
std::map<std::string, Tally> tallies;
std::string currentGroup;
bool verbose = false;
} // namespace

Case::Case (std::string nameIn) : name (currentGroup + "/" + std::move (nameIn)) {}

// The verdict is given when the case goes out of scope, and counts for the group running then, so
// a case has to end before its group returns.
Case::~Case()
{
    auto& tally = tallies[currentGroup];

    if (failures.empty())
    {
        ++tally.passed;

        if (verbose)
            std::cout << "  ok   " << name << "\n";
    }
    else
    {
        ++tally.failed;
        std::cout << "  FAIL " << name << "\n";

        // With seven failures, five are printed and then "(2 more)".
        for (size_t i = 0; i < failures.size() && i < 5; ++i)
            std::cout << "       " << failures[i] << "\n";

        if (failures.size() > 5)
            std::cout << "       (" << failures.size() - 5 << " more)\n";
    }

    // Flushed after each case, so the verdicts so far are not lost in a buffer if a later case
    // crashes.
    std::cout.flush();
}

bool Case::check (bool condition, const std::string& message)
{
    if (! condition)
        failures.push_back (message);

    return condition;
}

int runGroups (const std::vector<Group>& groups, const Options& options)
{
    verbose = options.verbose;
    int passed = 0, failed = 0;

    for (const auto& [name, run, skipReason] : groups)
    {
        // Tested before the skip reason, so a skipped group that was not asked for prints nothing.
        if (! options.groups.isEmpty() && ! options.groups.contains (name))
            continue;

        // A skipped group may have an empty run, and calling an empty std::function throws, so it
        // has to be left here.
        if (! skipReason.empty())
        {
            std::cout << name << ": skipped: " << skipReason << "\n";
            continue;
        }

        currentGroup = name;
        std::cout << name << ":\n";
        const auto start = std::chrono::steady_clock::now();
        run (options);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        // The lookup creates a zero tally if the group made no case.
        const auto& tally = tallies[name];
        std::cout << "  " << tally.passed + tally.failed << " cases, " << tally.failed << " failed (" << seconds << " s)\n";
        passed += tally.passed;
        failed += tally.failed;
    }

    std::cout << passed << " passed, " << failed << " failed\n";
    return failed;
}

} // namespace olvar::validate
