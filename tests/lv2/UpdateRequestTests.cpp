// The LV2 edition's own update check (lv2/UpdateRequest.cpp, no JUCE in it) against loopback
// servers, side by side with the JUCE editions' check (source/UpdateCheck.cpp): the same request
// on the wire, the same answer for every status, redirect and failure.

#include "LoopbackHttpServer.h"
#include "ScopedEnvironment.h"
#include "UpdateCheck.h"
#include "UpdateRequest.h"
#include "UpdateStatusCases.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace
{
const std::string version (OLVAR_VERSION_TEXT);
const std::string updatePath ("/olvar_update.php");

using Clock = std::chrono::steady_clock;

bool lv2Check (const std::string& endpoint, const std::string& versionToSend = version)
{
    return olvar::lv2::isNewerVersionAvailable (endpoint, versionToSend);
}

// Decoding as UTF-8 turns the two bytes c3 a9 of a version into one character, so both checks
// start from the same text.
bool juceCheck (const std::string& endpoint, const std::string& versionToSend = version)
{
    return olvar::isNewerVersionAvailable (juce::String::fromUTF8 (endpoint.c_str()), juce::String::fromUTF8 (versionToSend.c_str()));
}

long long millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

// A request's head as the server received it: the request line, then each header line.
std::vector<std::string> headLines (const std::string& request)
{
    std::vector<std::string> lines;
    // Cutting before the blank line keeps the loop from producing an empty last line. Without a
    // blank line find() gives npos and the whole text is taken.
    std::istringstream text (request.substr (0, request.find ("\r\n\r\n")));

    // getline() leaves the carriage return, which substr() drops. On an empty line
    // find_last_not_of() gives npos, and adding 1 wraps to 0, so the result is empty.
    for (std::string line; std::getline (text, line);)
        lines.push_back (line.substr (0, line.find_last_not_of ('\r') + 1));

    return lines;
}

// Answers "/hop/N" with a redirect to "/hop/N-1", and "/hop/0" with 202.
LoopbackHttpServer::Response hop (const std::string& requestLine)
{
    const auto at = requestLine.find ("/hop/");
    // The number starts five characters on, after "/hop/", and stoi() stops at the first character
    // that is no digit. A path without "/hop/" counts as 0 and gets 202.
    const auto remaining = at == std::string::npos ? 0 : std::stoi (requestLine.substr (at + 5));

    LoopbackHttpServer::Response response;
    response.status = remaining > 0 ? 302 : 202;

    if (remaining > 0)
        response.extraHeaders = "Location: /hop/" + std::to_string (remaining - 1) + "\r\n";

    return response;
}

// Answers 202 with a body that never ends (for 20 s at most, or until the client hangs up).
class EndlessBodyServer
{
public:
    EndlessBodyServer()
    {
        // Port 0, left by the zero initialisation, lets the system choose a free port, which
        // getsockname() then reads back for urlFor().
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof (address);

        listener = ::socket (AF_INET, SOCK_STREAM, 0);

        if (listener < 0 || ::bind (listener, reinterpret_cast<sockaddr*> (&address), length) != 0 || ::listen (listener, 4) != 0
            || ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            throw std::runtime_error ("cannot listen on 127.0.0.1");

        port = ntohs (address.sin_port);
        thread = std::thread ([this] { serve(); });
    }

    ~EndlessBodyServer()
    {
        // The flag has to be up before the join, as it is what ends the sending loop. The listener
        // is closed only after the thread, which polls and accepts on it, is gone.
        stopping = true;
        thread.join();
        ::close (listener);
    }

    std::string urlFor (const std::string& pathAndQuery) const { return "http://127.0.0.1:" + std::to_string (port) + pathAndQuery; }

    // The server notices a hang-up only when a later send() fails, which can be after the client's
    // check has returned, hence the wait. False means the time ran out.
    bool waitUntilClientHungUp (int timeoutMs) const
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! hungUp && Clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        return hungUp;
    }

    long long bodyBytesSent() const { return sent; }

private:
    void serve()
    {
        pollfd waiting { listener, POLLIN, 0 };

        if (::poll (&waiting, 1, 20000) <= 0)
            return;

        const auto connection = ::accept (listener, nullptr, nullptr);

        if (connection < 0)
            return;

        std::string received;
        char buffer[4096];

        // All that has arrived is searched each time, so a blank line split between two recv()
        // calls is still found.
        for (pollfd readable { connection, POLLIN, 0 }; received.find ("\r\n\r\n") == std::string::npos && ::poll (&readable, 1, 5000) > 0;)
        {
            const auto n = ::recv (connection, buffer, sizeof (buffer), 0);

            if (n <= 0)
                break;

            received.append (buffer, (size_t) n);
        }

        // At 65536 bytes a chunk the promised 10^12 bytes would take over 15 million sends, so a
        // client that wants the whole body outlasts the test's 2 s limit.
        const std::string head ("HTTP/1.1 202 Accepted\r\nContent-Length: 1000000000000\r\n\r\n");
        const std::string chunk (65536, 'x');
        ::send (connection, head.data(), head.size(), MSG_NOSIGNAL);

        for (const auto deadline = Clock::now() + std::chrono::seconds (20); ! stopping && Clock::now() < deadline;)
        {
            pollfd writable { connection, POLLOUT, 0 };

            // Waiting 50 ms at most lets the loop see the stopping flag soon, even when the pipe
            // stays full.
            if (::poll (&writable, 1, 50) <= 0)
                continue; // a full pipe: the client is not reading

            // Without MSG_NOSIGNAL a send to a closed connection would raise SIGPIPE and end the
            // test process. MSG_DONTWAIT may take only part of the chunk; starting over is
            // harmless since every byte is the same.
            const auto n = ::send (connection, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);

            // These three errors are passing states and the loop tries again; another error, such
            // as EPIPE or ECONNRESET, means the connection is gone.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            {
                hungUp = true;
                break;
            }

            if (n > 0)
                sent += n;
        }

        ::close (connection);
    }

    int listener = -1;
    int port = 0;
    // Shared between the test's thread, which sets stopping, and the serving thread, which sets
    // hungUp and adds to sent; hence atomic.
    std::atomic<bool> stopping { false }, hungUp { false };
    std::atomic<long long> sent { 0 };
    std::thread thread;
};
} // namespace

class Lv2UpdateStatusTest : public ::testing::TestWithParam<UpdateStatusCase> {};

TEST_P (Lv2UpdateStatusTest, OnlyStatus202MeansANewerVersionAsInTheJuceCheck)
{
    const auto& c = GetParam();
    LoopbackHttpServer::Response response;
    response.status = c.status;
    response.body = c.body;
    LoopbackHttpServer server ([response] (const std::string&) { return response; });

    EXPECT_EQ (lv2Check (server.urlFor (updatePath)), c.expected);
    EXPECT_EQ (juceCheck (server.urlFor (updatePath)), c.expected);
    EXPECT_EQ (server.getNumRequests(), 2u);
}

INSTANTIATE_TEST_SUITE_P (Statuses, Lv2UpdateStatusTest, updateStatusCases, updateStatusCaseName);

TEST (Lv2UpdateRequest, IsABodylessGetOfTheVersionedPath)
{
    LoopbackHttpServer server (LoopbackHttpServer::answering (200));
    EXPECT_FALSE (lv2Check (server.urlFor (updatePath)));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto lines = headLines (requests.front());
    ASSERT_EQ (lines.size(), 4u) << requests.front();

    EXPECT_EQ (lines[0], "GET /olvar_update.php?v=" + version + " HTTP/1.1");
    EXPECT_EQ (lines[1], "Host: 127.0.0.1:" + std::to_string (server.getPort()));
    EXPECT_EQ (lines[2].rfind ("User-Agent: curl/", 0), 0u) << lines[2];
    EXPECT_EQ (lines[3], "Accept: */*");
    EXPECT_EQ (requests.front().find ("\r\n\r\n") + 4, requests.front().size()) << "the request carries a body";
}

// Byte for byte, head lines in order: nothing differs between the two (both take the user
// agent from the same libcurl, and the server, so the Host line, is the same). The versions
// include characters juce::URL escapes, and an empty one, which it sends as "?v".
TEST (Lv2UpdateRequest, IsTheRequestTheJuceCheckSends)
{
    for (const auto& sent : { version, std::string ("10.20.30-beta.1"), std::string ("1.0 (test)/~\xc3\xa9;x"), std::string() })
    {
        // A new server for each version keeps the indexes fixed: request 0 is the LV2 check's,
        // request 1 the JUCE check's.
        LoopbackHttpServer server (LoopbackHttpServer::answering (200));
        EXPECT_FALSE (lv2Check (server.urlFor (updatePath), sent));
        EXPECT_FALSE (juceCheck (server.urlFor (updatePath), sent));

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (headLines (requests[0]), headLines (requests[1])) << "version \"" << sent << "\"";
        EXPECT_EQ (requests[0], requests[1]) << "version \"" << sent << "\"";
    }
}

TEST (Lv2UpdateRedirect, FollowsFiveRedirectsAsTheJuceCheckDoes)
{
    LoopbackHttpServer server (hop);

    EXPECT_TRUE (lv2Check (server.urlFor ("/hop/5")));
    // /hop/5 down to /hop/0 makes one first request plus five redirects, 6 in all, and the last
    // gets the 202. The count runs on, so the second check brings it to 12.
    EXPECT_EQ (server.getNumRequests(), 6u);

    EXPECT_TRUE (juceCheck (server.urlFor ("/hop/5")));
    EXPECT_EQ (server.getNumRequests(), 12u);
}

TEST (Lv2UpdateRedirect, RefusesASixthRedirectAsTheJuceCheckDoes)
{
    LoopbackHttpServer server (hop);

    EXPECT_FALSE (lv2Check (server.urlFor ("/hop/6")));
    // /hop/6 to /hop/1 are asked for: the first request and five redirects. The answer of /hop/1
    // points to /hop/0, where the 202 would be, but that redirect is refused.
    EXPECT_EQ (server.getNumRequests(), 6u) << "the sixth redirect was followed";

    EXPECT_FALSE (juceCheck (server.urlFor ("/hop/6")));
    EXPECT_EQ (server.getNumRequests(), 12u);
}

TEST (Lv2UpdateFailure, ClosedPortGivesFalseAtOnce)
{
    const ClosedLoopbackPort closedPort;
    const auto start = Clock::now();

    EXPECT_FALSE (lv2Check (closedPort.urlFor (updatePath)));
    EXPECT_LT (millisecondsSince (start), 1000);
    EXPECT_FALSE (juceCheck (closedPort.urlFor (updatePath)));
}

TEST (Lv2UpdateFailure, SilentServerGivesFalseAfterTheTimeOut)
{
    LoopbackHttpServer::Response silent;
    silent.holdUntilReleased = true;
    LoopbackHttpServer server ([silent] (const std::string&) { return silent; });
    const auto start = Clock::now();

    EXPECT_FALSE (lv2Check (server.urlFor (updatePath)));
    const auto elapsed = millisecondsSince (start);
    // The request did arrive, as the count below shows, so the time is spent waiting for the
    // answer and not for the connection.
    EXPECT_GE (elapsed, 2500) << "given up before the 3 s time-out";
    EXPECT_LT (elapsed, 10000);
    EXPECT_EQ (server.getNumRequests(), 1u);
}

TEST (Lv2UpdateBody, AnEndlessBodyIsNotRead)
{
    EndlessBodyServer server;
    const auto start = Clock::now();

    EXPECT_TRUE (lv2Check (server.urlFor (updatePath)));
    EXPECT_LT (millisecondsSince (start), 2000);
    EXPECT_TRUE (server.waitUntilClientHungUp (5000));
    // The count includes bytes that only reached the socket buffers, so it is above zero even for
    // a client that reads no body; 64 MiB leaves room for that.
    EXPECT_LT (server.bodyBytesSent(), 64ll << 20) << "the client went on reading";
}

TEST (Lv2UpdateEndpoint, TheEnvironmentFirstThenTheBuildsEndpointAsInTheJuceCheck)
{
    {
        const ScopedEnvironment mirror ("OLVAR_UPDATE_ENDPOINT", std::string ("http://127.0.0.1:1/mirror.php"));
        EXPECT_EQ (olvar::lv2::updateEndpoint(), "http://127.0.0.1:1/mirror.php");
        EXPECT_EQ (olvar::lv2::updateEndpoint(), olvar::getUpdateEndpoint().toStdString());
    }

    // Set but empty and not set at all must both fall back to the endpoint of the build.
    for (const auto& unset : { std::optional<std::string> (""), std::optional<std::string>() })
    {
        const ScopedEnvironment none ("OLVAR_UPDATE_ENDPOINT", unset);
        // Here the name is the macro with the build's endpoint; in the string above it is the
        // environment variable.
        EXPECT_EQ (olvar::lv2::updateEndpoint(), OLVAR_UPDATE_ENDPOINT);
        EXPECT_EQ (olvar::lv2::updateEndpoint(), olvar::getUpdateEndpoint().toStdString());
    }
}
