// Where the editor's JUCE events run. A host that offers ui:idleInterface calls the UI's idle
// function on its own UI thread, and every JUCE event is dispatched there; for any other host
// JUCE runs its own message thread, and the host's calls wait for it.
#pragma once

#include <functional>
#include <memory>

namespace olvar::lv2
{

class UiEventLoop
{
public:
    explicit UiEventLoop (bool hostCallsIdle);
    ~UiEventLoop();

    // Dispatches every pending event (host-driven only).
    void idle();

    // Runs work from a host's call: on this thread as the message thread, or under JUCE's lock.
    void call (const std::function<void()>& work);

    UiEventLoop (const UiEventLoop&) = delete;
    UiEventLoop& operator= (const UiEventLoop&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace olvar::lv2
