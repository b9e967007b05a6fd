#include "LoopbackHttpServer.h"

#include "ProcessEnvironment.h"

#if defined (_WIN32)
 #include <winsock2.h>
 #include <ws2tcpip.h>
#else
 #include <arpa/inet.h>
 #include <netinet/in.h>
 #include <poll.h>
 #include <sys/socket.h>
 #include <unistd.h>
#endif

#include <chrono>
#include <stdexcept>

namespace
{
// The few socket calls the server makes, for POSIX and for Winsock. Sockets are kept as int,
// as JUCE keeps them: Windows hands out small handle values.
#if defined (_WIN32)
SOCKET native (int fd) { return (SOCKET) fd; }

int openSocket()
{
    // Winsock must be started before the first socket is opened; the static runs this once, even
    // when several threads arrive together.
    static const bool started = []
    {
        WSADATA data;
        return WSAStartup (MAKEWORD (2, 2), &data) == 0;
    }();

    return started ? (int) ::socket (AF_INET, SOCK_STREAM, 0) : -1;
}

void closeSocket (int fd) { ::closesocket (native (fd)); }
void stopSending (int fd) { ::shutdown (native (fd), SD_SEND); }
int acceptConnection (int fd) { return (int) ::accept (native (fd), nullptr, nullptr); }
int receiveSome (int fd, char* buffer, int size) { return ::recv (native (fd), buffer, size, 0); }
void sendAll (int fd, const std::string& text) { ::send (native (fd), text.data(), (int) text.size(), 0); }

bool waitReadable (int fd, int timeoutMs)
{
    WSAPOLLFD entry { native (fd), POLLRDNORM, 0 };
    return ::WSAPoll (&entry, 1, timeoutMs) > 0;
}
#else
int native (int fd) { return fd; }
int openSocket() { return ::socket (AF_INET, SOCK_STREAM, 0); }
void closeSocket (int fd) { ::close (fd); }
void stopSending (int fd) { ::shutdown (fd, SHUT_WR); }
int acceptConnection (int fd) { return ::accept (fd, nullptr, nullptr); }
int receiveSome (int fd, char* buffer, int size) { return (int) ::recv (fd, buffer, (size_t) size, 0); }
// Without MSG_NOSIGNAL, writing to a client that has hung up would raise SIGPIPE and end the test
// program.
void sendAll (int fd, const std::string& text) { ::send (fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Also true when the peer has closed, so the receive that follows returns 0 and callers notice the
// hang-up.
bool waitReadable (int fd, int timeoutMs)
{
    pollfd entry { fd, POLLIN, 0 };
    return ::poll (&entry, 1, timeoutMs) > 0;
}
#endif

// A TCP socket bound to a port the system picks on 127.0.0.1, listening or not.
int bindLoopbackSocket (int& portOut, bool listen)
{
    const auto fd = openSocket();

    if (fd < 0)
        throw std::runtime_error ("socket() failed");

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname below reads back which port it gave.
    address.sin_port = 0;

    if (::bind (native (fd), reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
        || (listen && ::listen (native (fd), 64) != 0))
    {
        // Nothing owns the socket yet, so it is closed before the throw.
        closeSocket (fd);
        throw std::runtime_error ("cannot bind a socket on 127.0.0.1");
    }

    socklen_t length = sizeof (address);
    ::getsockname (native (fd), reinterpret_cast<sockaddr*> (&address), &length);
    portOut = ntohs (address.sin_port);
    return fd;
}
} // namespace

LoopbackHttpServer::LoopbackHttpServer (Handler handlerToUse)
    : handler (std::move (handlerToUse)),
      listener (bindLoopbackSocket (port, true))
{
    // Started in the body, when all the members the thread uses have been constructed.
    acceptThread = std::thread ([this] { acceptLoop(); });
}

// The order matters. The flag and the notification wake held connections; the accepting thread is
// joined first because it alone adds to connectionThreads, which can then be walked without the
// lock. The listener is closed last, when nothing polls it. A client that keeps its connection
// open delays this, as serve() waits for it to hang up.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }

    changed.notify_all();
    acceptThread.join();

    for (auto& thread : connectionThreads)
        thread.join();

    closeSocket (listener);
}

std::string LoopbackHttpServer::urlFor (const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string (port) + pathAndQuery;
}

std::vector<std::string> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

size_t LoopbackHttpServer::getNumRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests.size();
}

bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // The result is the condition's value when the wait ends, so false means the time ran out with
    // too few requests.
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return requests.size() >= count; });
}

// The release lasts: responses held after this call go straight through with the same choice.
void LoopbackHttpServer::release (bool answer)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        released = true;
        answerWhenReleased = answer;
    }

    changed.notify_all();
}

// Also true at once when no connection has been accepted yet, so wait for the request first.
bool LoopbackHttpServer::waitUntilClientsClosed (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    return changed.wait_for (guard, std::chrono::milliseconds (timeoutMs), [&] { return openConnections == 0; });
}

LoopbackHttpServer::Handler LoopbackHttpServer::answering (int status)
{
    Response response;
    response.status = status;
    return [response] (const std::string&) { return response; };
}

std::string LoopbackHttpServer::reasonPhrase (int status)
{
    switch (status)
    {
        case 200: return "OK";
        case 202: return "Accepted";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default:  return "Status";
    }
}

void LoopbackHttpServer::acceptLoop()
{
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (lock);

            if (stopping)
                return;
        }

        // The short timeout bounds how long the destructor waits for this loop to see the stop
        // flag.
        if (! waitReadable (listener, 20))
            continue;

        const auto connection = acceptConnection (listener);

        if (connection < 0)
            continue;

        // The count goes up under the lock before the new thread can lower it, so it never drops
        // below zero.
        const std::lock_guard<std::mutex> guard (lock);
        ++openConnections;
        connectionThreads.emplace_back ([this, connection] { serve (connection); });
    }
}

void LoopbackHttpServer::serve (int connection)
{
    // The search covers all the text so far, so a blank line split between two chunks is still
    // found.
    std::string received;
    char chunk[4096];

    // The head of the request, then whatever else the client sends soon after it (a body).
    while (received.find ("\r\n\r\n") == std::string::npos && waitReadable (connection, 5000))
    {
        const auto n = receiveSome (connection, chunk, (int) sizeof (chunk));

        if (n <= 0)
            break;

        received.append (chunk, (size_t) n);
    }

    // Content-Length is not looked at: the request counts as complete after 100 ms of silence, or
    // when the client closes.
    while (waitReadable (connection, 100))
    {
        const auto n = receiveSome (connection, chunk, (int) sizeof (chunk));

        if (n <= 0)
            break;

        received.append (chunk, (size_t) n);
    }

    const auto requestLine = received.substr (0, received.find ("\r\n"));
    // Called without the lock, so a handler may use getRequests(). Handlers of simultaneous
    // connections can run at the same time and must guard any state they share.
    const auto response = handler (requestLine);

    bool answer = true;
    {
        std::unique_lock<std::mutex> guard (lock);
        // Recorded before the answer is sent, so a test that has its answer also finds its request
        // in the list.
        requests.push_back (received);
        changed.notify_all();

        if (response.holdUntilReleased)
        {
            // Waiting gives up the lock, so release() and other connections can go on. If the
            // server stops first, released is still false and the connection is dropped
            // unanswered.
            changed.wait (guard, [&] { return released || stopping; });
            answer = released && answerWhenReleased;
        }
    }

    if (answer)
    {
        // extraHeaders is inserted as it stands: a missing "\\r\\n" at its end would run it into
        // Content-Length.
        const auto text = "HTTP/1.1 " + std::to_string (response.status) + " " + reasonPhrase (response.status) + "\r\n"
                        + response.extraHeaders
                        + "Content-Length: " + std::to_string (response.body.size()) + "\r\n"
                        + "Connection: close\r\n\r\n"
                        + response.body;
        sendAll (connection, text);
    }

    // Wait for the client to hang up, so tests can tell when it has let go.
    stopSending (connection);

    // Further bytes from the client are read and dropped; ten seconds of silence end the wait too.
    while (waitReadable (connection, 10000))
        if (receiveSome (connection, chunk, (int) sizeof (chunk)) <= 0)
            break;

    closeSocket (connection);

    const std::lock_guard<std::mutex> guard (lock);
    --openConnections;
    changed.notify_all();
}

// port is declared before socket, so it is zeroed before the binding writes the real number into
// it.
ClosedLoopbackPort::ClosedLoopbackPort()
    : socket (bindLoopbackSocket (port, false))
{
}

ClosedLoopbackPort::~ClosedLoopbackPort()
{
    closeSocket (socket);
}

std::string ClosedLoopbackPort::urlFor (const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string (port) + pathAndQuery;
}

// Changes the environment of the whole process. closedPort must outlive the checks, since its
// destructor gives the port back to the system.
void sendUpdateChecksTo (const ClosedLoopbackPort& closedPort)
{
    olvar::setEnvironmentVariable ("OLVAR_UPDATE_ENDPOINT", closedPort.urlFor ("/olvar_update.php").c_str());

    // Both spellings are cleared, as programs differ in which one they read.
    for (const auto* name : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
        olvar::unsetEnvironmentVariable (name);

    olvar::setEnvironmentVariable ("no_proxy", "*");
}
