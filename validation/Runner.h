// olvar-validate's runner: named cases in groups, each case's verdict printed, each group's tally.
#pragma once

#include "Options.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace olvar::validate
{

// A case collects failure messages. When it ends it counts in the running group: a failed case
// prints its name and its first few failures, a passed one its name with --verbose.
class Case
{
public:
    explicit Case (std::string name);
    ~Case();

    bool check (bool condition, const std::string& message);

private:
    std::string name;
    std::vector<std::string> failures;
};

// The parts written one after another: describe ("round ", 3, ": ", text).
template <typename... Parts>
std::string describe (const Parts&... parts)
{
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// A group that does not apply to a plug-in has no run, and says why in skipReason.
struct Group
{
    std::string name;
    std::function<void (const Options&)> run;
    std::string skipReason = {};
};

// Runs the groups the options name (every group when they name none) in the listed order,
// each under its name and followed by its count of cases and its time, then the totals. A
// skipped group is one line giving its reason. Gives the number of cases failed.
int runGroups (const std::vector<Group>& groups, const Options& options);

} // namespace olvar::validate
