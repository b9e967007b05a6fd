/*
 * Checks what the update request makes of a server's answers, first through the plain function and
 * then through the processor, which sends its request in the background once constructed. A
 * loopback server plays the other side: a handler supplies the answer, and the server's record of
 * requests shows what was sent and how often. The processor tests wait for a request or a flag
 * instead of sleeping for a fixed time, since the two sides run concurrently. Servers are declared
 * before the processors that use them, so they are destroyed after them.
 */
#include "LoopbackHttpServer.h"
#include "PluginProcessor.h"
#include "UpdateCheck.h"
#include "UpdateStatusCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace
{
const juce::String version (OLVAR_VERSION_TEXT);
const std::string updatePath ("/olvar_update.php");

LoopbackHttpServer::Response answerWith (int status, std::string body = {})
{
    LoopbackHttpServer::Response response;
    response.status = status;
    response.body = std::move (body);
    return response;
}

LoopbackHttpServer::Handler always (LoopbackHttpServer::Response response)
{
    // Captured by value, because the handler outlives this function's parameter and has to give
    // the same answer each time it is called.
    return [response] (const std::string&) { return response; };
}

bool askServer (const LoopbackHttpServer& server)
{
    return olvar::isNewerVersionAvailable (server.urlFor (updatePath), version);
}

bool waitForFlag (const std::atomic<bool>& flag, int timeoutMs)
{
    // The steady clock does not jump when the system time is set, so the limit holds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! flag.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    // Read once more, so a flag set during the last sleep still counts although the deadline has
    // passed.
    return flag.load();
}
} // namespace

class UpdateStatusTest : public ::testing::TestWithParam<UpdateStatusCase> {};

TEST_P (UpdateStatusTest, OnlyStatus202MeansANewerVersion)
{
    const auto& c = GetParam();
    LoopbackHttpServer server (always (answerWith (c.status, c.body)));

    EXPECT_EQ (askServer (server), c.expected);
    // Exactly one: the answer is taken as it comes, without a second try.
    EXPECT_EQ (server.getNumRequests(), 1u);
}

INSTANTIATE_TEST_SUITE_P (Statuses, UpdateStatusTest, updateStatusCases, updateStatusCaseName);

TEST (UpdateRedirect, FollowsARedirectToTheFinalStatus)
{
    // The two final statuses give opposite results, so the answer must come from the target and
    // not from the 302.
    for (const auto& [finalStatus, expected] : { std::pair { 202, true }, std::pair { 200, false } })
    {
        LoopbackHttpServer target (always (answerWith (finalStatus)));

        LoopbackHttpServer::Response redirect;
        redirect.status = 302;
        redirect.extraHeaders = "Location: " + target.urlFor (updatePath + "?v=" OLVAR_VERSION_TEXT) + "\r\n";
        LoopbackHttpServer server (always (redirect));

        EXPECT_EQ (askServer (server), expected) << "redirect to " << finalStatus;
        EXPECT_EQ (target.getNumRequests(), 1u);
    }
}

TEST (UpdateFailure, ConnectionRefusedGivesFalse)
{
    const ClosedLoopbackPort closedPort;
    EXPECT_FALSE (olvar::isNewerVersionAvailable (closedPort.urlFor (updatePath), version));
}

TEST (UpdateFailure, SilentServerGivesFalseAfterTheTimeOut)
{
    LoopbackHttpServer::Response silent;
    // The server takes the request but holds the answer back, and this test never releases it.
    silent.holdUntilReleased = true;
    LoopbackHttpServer server (always (silent));

    EXPECT_FALSE (askServer (server));
    EXPECT_EQ (server.getNumRequests(), 1u);
}

TEST (UpdateRequest, IsABodylessGetOfTheVersionedPath)
{
    LoopbackHttpServer server (always (answerWith (200)));
    {
        // The inner scope destroys the processor, and its destructor waits for the request, so the
        // record read below is complete.
        OlvarAudioProcessor processor (server.urlFor (updatePath));
    }

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);

    const auto& request = requests.front();
    EXPECT_EQ (request.substr (0, request.find ("\r\n")), "GET /olvar_update.php?v=" OLVAR_VERSION_TEXT " HTTP/1.1");

    const auto headEnd = request.find ("\r\n\r\n");
    ASSERT_NE (headEnd, std::string::npos);
    // The blank line that ends the head is four characters long: if it starts at 100, a request
    // without a body is 104 characters.
    EXPECT_EQ (headEnd + 4, request.size()) << "the request carries a body";
    EXPECT_EQ (juce::String (request).indexOfIgnoreCase ("Content-Length"), -1);
}

TEST (UpdateProcessor, SetsTheFlagWhenTheServerAnswers202)
{
    LoopbackHttpServer server (always (answerWith (202)));
    OlvarAudioProcessor processor (server.urlFor (updatePath));

    EXPECT_TRUE (waitForFlag (processor.updateAvailable, 10000));
}

TEST (UpdateProcessor, EachProcessorAsksOnceAndKeepsItsOwnFlag)
{
    // Atomic, because the handler need not run on the test's thread. The increment returns the old
    // value, so the first request sees 0 and gets 202, and later ones get 200.
    std::atomic<int> answered { 0 };
    LoopbackHttpServer server ([&] (const std::string&) { return answerWith (answered++ == 0 ? 202 : 200); });
    {
        OlvarAudioProcessor first (server.urlFor (updatePath));
        // The second processor may not be made before this request has arrived, or it could be the
        // one to receive the 202.
        ASSERT_TRUE (server.waitForRequests (1, 10000));
        first.startBackgroundTasks(); // a second call starts nothing

        OlvarAudioProcessor second (server.urlFor (updatePath));
        ASSERT_TRUE (server.waitForRequests (2, 10000));
        second.startBackgroundTasks();

        EXPECT_TRUE (waitForFlag (first.updateAvailable, 10000));
        // Nothing signals a flag that stays false, so the connections must have closed before it
        // is read.
        ASSERT_TRUE (server.waitUntilClientsClosed (10000));
        EXPECT_FALSE (second.updateAvailable.load());
    }

    // Counted after both processors are gone, so a late request from the extra
    // startBackgroundTasks calls would show up.
    EXPECT_EQ (server.getNumRequests(), 2u);
}

TEST (UpdateProcessor, DestructionWaitsForThePendingRequest)
{
    LoopbackHttpServer::Response held = answerWith (202);
    held.holdUntilReleased = true;
    LoopbackHttpServer server (always (held));

    auto processor = std::make_unique<OlvarAudioProcessor> (server.urlFor (updatePath));
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    // Destroyed on another thread, so that this one can watch the destructor block and then
    // release the answer.
    auto destroyed = std::async (std::launch::async, [&] { processor.reset(); });

    // Not fatal, so that release() below is reached even when this fails.
    EXPECT_EQ (destroyed.wait_for (std::chrono::milliseconds (300)), std::future_status::timeout)
        << "the destructor returned while the request was still pending";

    server.release();
    destroyed.get();
    EXPECT_TRUE (server.waitUntilClientsClosed (5000));
}

TEST (UpdateProcessor, DestructionDuringASilentServerEndsAfterTheTimeOut)
{
    LoopbackHttpServer::Response silent;
    silent.holdUntilReleased = true;
    LoopbackHttpServer server (always (silent));

    auto processor = std::make_unique<OlvarAudioProcessor> (server.urlFor (updatePath));
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    // Never released: only the client's time-out can end the request.
    processor.reset();
    SUCCEED();
}

TEST (UpdateEndpoint, TheEnvironmentCanRedirectTheCheck)
{
    // The environment of the test run must set the variable. The compiled-in endpoint is checked
    // by its ending alone.
    EXPECT_EQ (olvar::getUpdateEndpoint(), juce::String (std::getenv ("OLVAR_UPDATE_ENDPOINT")));
    EXPECT_TRUE (juce::String (OLVAR_UPDATE_ENDPOINT).endsWith ("/olvar_update.php"));
}
