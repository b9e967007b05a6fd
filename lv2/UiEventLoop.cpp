// JUCE's own event loops for plug-ins on Linux need the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "UiEventLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <optional>

namespace olvar::lv2
{

// The constructor fills exactly one of the two members, and whether hostDriven is filled then
// decides how idle() and call() behave.
struct UiEventLoop::Impl
{
    std::optional<juce::SharedResourcePointer<juce::HostDrivenEventLoop>> hostDriven;
    std::optional<juce::SharedResourcePointer<juce::MessageThread>> ownThread;
};

UiEventLoop::UiEventLoop (bool hostCallsIdle) : impl (std::make_unique<Impl>())
{
    if (hostCallsIdle)
        impl->hostDriven.emplace();
    else
        impl->ownThread.emplace();
}

UiEventLoop::~UiEventLoop() = default;

void UiEventLoop::idle()
{
    if (impl->hostDriven.has_value())
        (*impl->hostDriven)->processPendingEvents();
}

void UiEventLoop::call (const std::function<void()>& work)
{
    if (impl->hostDriven.has_value())
    {
        // JUCE checks the calling thread against its message thread, so the host's thread must be
        // registered before work touches any component.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        work();
        return;
    }

    // Blocks until the message thread yields, and holds it off until work has returned.
    const juce::MessageManagerLock lock;
    work();
}

} // namespace olvar::lv2
