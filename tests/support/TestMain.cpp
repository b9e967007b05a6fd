#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include "IgnoreXErrors.h"
#include "LoopbackHttpServer.h"

// Every processor a test creates, in process, inside a loaded bundle or in a child process,
// asks this endpoint unless a test names its own: a loopback port this process holds closed,
// so the request is refused at once. Proxies are switched off so loopback requests never leave
// the machine.
int main (int argc, char** argv)
{
    const ClosedLoopbackPort closedPort;
    sendUpdateChecksTo (closedPort);

    ::testing::InitGoogleTest (&argc, argv);
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
