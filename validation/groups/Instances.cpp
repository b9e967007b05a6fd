// olvar-validate's instances group: 50 instances created and destroyed at once, twice, while
// their update checks wait on a loopback server that never answers: destruction within the
// check's time-out, every connection closed, no thread left, the heap back where it was.
#include "Groups.h"
#include "Hosting.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "ProcessThreads.h"
#include "RealtimeProbe.h"
#include "Runner.h"
#include "ScopedEnvironment.h"

#include <chrono>
#include <iostream>

namespace olvar::validate
{
namespace
{
constexpr int count = 50;

// Creates the instances while a server keeps every update request waiting without a byte of
// answer; the check's own time-out (3 s without data) is what ends each request.
void createAndDestroy (int round, Case& test)
{
    constexpr double timeoutSeconds = 3.0;
    // Generous, so a loaded machine running other tests beside this one cannot fail it: what it
    // must catch is a request that is never given up (the server never answers).
    constexpr double slack = 12.0;

    LoopbackHttpServer server ([] (const std::string&)
    {
        LoopbackHttpServer::Response response;
        response.holdUntilReleased = true;
        return response;
    });

    const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    const auto start = std::chrono::steady_clock::now();

    for (int i = 0; i < count; ++i)
    {
        instances.push_back (loadPlugin());

        if (! test.check (instances.back() != nullptr, describe ("instance ", i, " did not load")))
            break;
    }

    const auto created = std::chrono::steady_clock::now();
    const auto requestsArrived = server.waitForRequests ((size_t) count, 5000);
    const auto destroyStart = std::chrono::steady_clock::now();
    instances.clear();
    const auto destroyed = std::chrono::steady_clock::now();

    const auto destroySeconds = std::chrono::duration<double> (destroyed - destroyStart).count();
    const auto createSeconds = std::chrono::duration<double> (created - start).count();
    std::cout << "  round " << round + 1 << ": 50 created in " << createSeconds << " s, destroyed in "
              << destroySeconds << " s\n";

    test.check (requestsArrived, describe ("only ", server.getNumRequests(), " of ", count, " update requests reached the server"));
    test.check (destroySeconds <= timeoutSeconds + slack,
                describe ("destroying the instances took ", destroySeconds, " s: longer than the ", timeoutSeconds, " s time-out"));

    // Every client has hung up by now, so dropping the held connections finds them closed.
    server.release (false);
    test.check (server.waitUntilClientsClosed (5000), "update requests were left open after their instances went");
}

void checkNoThreadLeft (const std::vector<std::string>& namesBefore, Case& test)
{
    const auto threadsBefore = (int) namesBefore.size();

    // Threads take a moment to be reaped after join.
    auto threadsAfter = (int) processThreads().size();
    for (int wait = 0; wait < 150 && threadsAfter > threadsBefore; ++wait)
    {
        pumpMessages (20);
        threadsAfter = (int) processThreads().size();
    }

    if (! test.check (threadsAfter <= threadsBefore, describe (threadsAfter - threadsBefore, " threads were left behind")))
    {
        std::string before, after;
        for (const auto& n : namesBefore) before += " " + n;
        for (const auto& n : processThreads()) after += " " + n;
        test.check (false, "threads before:" + before + "; after:" + after);
    }
}
} // namespace

void groupInstances (const Options&)
{
    // A first instance brings up JUCE's own long-lived threads and caches.
    loadPlugin().reset();
    const auto namesBefore = processThreads();
    size_t heapAfterFirstRound = 0;

    for (int round = 0; round < 2; ++round)
    {
        Case test (describe ("create-destroy-50-with-slow-update-server/round-", round + 1));
        createAndDestroy (round, test);
        checkNoThreadLeft (namesBefore, test);

        // The first round fills caches; the second must give back all it takes.
        pumpMessages (50);
        const auto heap = currentHeapBytes();

        if (round == 0)
            heapAfterFirstRound = heap;
        else
            test.check (heap <= heapAfterFirstRound + 256 * 1024,
                        describe ("the heap grew by ", (double) (heap - heapAfterFirstRound) / 1024.0, " KiB over 50 instances"));
    }
}

} // namespace olvar::validate
