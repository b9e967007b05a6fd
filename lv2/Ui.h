// The editor as an LV2 UI. It keeps a processor of its own that only mirrors the plug-in
// instance for the editor: port events from the host set the mirror (controls, band gains,
// lamps, the update flag) and every change the editor makes goes back as a port write. It
// never touches the plug-in instance, so it works in the host's process or out of it, and the
// mirror asks no update question of its own.
#pragma once

#include "Ports.h"
#include "PluginProcessor.h"
#include "UiEventLoop.h"

#include <lv2/ui/ui.h>

#include <memory>
#include <optional>

namespace olvar::lv2
{

// What the host offers the UI, read from its features.
struct UiHost
{
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    void* parent = nullptr;                 // ui:parent: the X window to embed in
    const LV2UI_Resize* resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    bool callsIdle = false;                 // ui:idleInterface
    std::optional<float> scaleFactor;       // ui:scaleFactor, from the options
};

class UiInstance : private juce::AudioProcessorParameter::Listener
{
public:
    explicit UiInstance (const UiHost& host);
    ~UiInstance() override;

    LV2UI_Widget getWidget() const { return widget; }
    void portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    void idle() { loop.idle(); }

    UiInstance (const UiInstance&) = delete;
    UiInstance& operator= (const UiInstance&) = delete;

private:
    class Window;

    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool gestureIsStarting) override;
    void setFromHost (Port port, float value);
    std::optional<Port> portFor (int parameterIndex) const;

    const UiHost host;
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    UiEventLoop loop;
    std::unique_ptr<OlvarAudioProcessor> mirror;
    std::unique_ptr<Window> window;
    LV2UI_Widget widget = nullptr;
};

} // namespace olvar::lv2
