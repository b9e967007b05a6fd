#include "Ui.h"

#include "ParameterPorts.h"

#include <cmath>
#include <cstring>

namespace olvar::lv2
{

// The editor at the host's scale, in the host's window (ui:parent) or, without one, in a
// window of its own.
class UiInstance::Window : public juce::Component
{
public:
    Window (OlvarAudioProcessor& processor, float scale, void* parent)
        : editor (processor.createEditor())
    {
        setName ("Olvar");
        setOpaque (true);
        editor->setScaleFactor (scale);
        addAndMakeVisible (*editor);

        const auto area = getLocalArea (editor.get(), editor->getLocalBounds());
        setSize (area.getWidth(), area.getHeight());

        if (parent != nullptr)
            addToDesktop (0, parent);
        else
            addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton);

        setVisible (true);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

UiInstance::UiInstance (const UiHost& hostToUse)
    : host (hostToUse), loop (hostToUse.callsIdle)
{
    loop.call ([this]
    {
        // One update check per plug-in instance: the instance's answer arrives on its port.
        mirror = std::make_unique<OlvarAudioProcessor> (olvar::getUpdateEndpoint(), OlvarAudioProcessor::UpdateCheck::skip);

        for (auto* parameter : mirror->getParameters())
            parameter->addListener (this);

        const auto scale = host.scaleFactor.has_value() && std::isfinite (*host.scaleFactor)
                             ? juce::jlimit (0.5f, 4.0f, *host.scaleFactor) : 1.0f;
        window = std::make_unique<Window> (*mirror, scale, host.parent);
        widget = window->getWindowHandle();

        if (host.resize != nullptr && host.resize->ui_resize != nullptr)
            host.resize->ui_resize (host.resize->handle, window->getWidth(), window->getHeight());
    });
}

UiInstance::~UiInstance()
{
    loop.call ([this]
    {
        window = nullptr;

        for (auto* parameter : mirror->getParameters())
            parameter->removeListener (this);

        mirror = nullptr;
    });
}

// Plain values only: the editor's timer picks them up, so no event loop is needed here.
void UiInstance::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    if (format != 0 || size != sizeof (float) || buffer == nullptr)
        return;

    float value;
    std::memcpy (&value, buffer, sizeof value);
    setFromHost ((Port) port, value);
}

void UiInstance::setFromHost (Port port, float value)
{
    if (! std::isfinite (value))
        return;

    if (port == enablePort || port == mainPort || port == pitchPort)
        setParameterFromPort (*mirror, port, value);
    else if (port == lowGainPort)
        mirror->dsp->gain128.store (value, std::memory_order_relaxed);
    else if (port == highGainPort)
        mirror->dsp->gain8k.store (value, std::memory_order_relaxed);
    else if (port == overloadLeftPort || port == overloadRightPort)
        (port == overloadLeftPort ? mirror->overLampL : mirror->overLampR).store (value > 0.0f ? 1 : 0, std::memory_order_relaxed);
    else if (port == updatePort)
        mirror->updateAvailable.store (value > 0.0f);
}

// The editor changed a parameter of the mirror (the host's values set it silently): the host
// learns it as a port write.
void UiInstance::parameterValueChanged (int index, float)
{
    if (const auto port = portForParameter (index))
    {
        const auto value = portValueOf (*mirror, *port);
        host.write (host.controller, *port, sizeof value, 0, &value);
    }
}

void UiInstance::parameterGestureChanged (int index, bool gestureIsStarting)
{
    if (const auto port = portForParameter (index); port.has_value() && host.touch != nullptr && host.touch->touch != nullptr)
        host.touch->touch (host.touch->handle, *port, gestureIsStarting);
}

} // namespace olvar::lv2
