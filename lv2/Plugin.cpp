#include "Plugin.h"

#include "UpdateRequest.h"
#include "core/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace olvar::lv2
{
namespace
{
const auto& enableDefinition = core::parameters[core::enableIndex];
const auto& mainDefinition = core::parameters[core::mainIndex];
const auto& pitchDefinition = core::parameters[core::pitchIndex];
} // namespace

PluginInstance::PluginInstance (int channelsToUse, double rate)
    : channels (channelsToUse),
      sampleRate (rate),
      enabled (enableDefinition.defaultValue >= 0.5f),
      mainAmount (mainDefinition.defaultValue),
      pitchAmount (pitchDefinition.defaultValue)
{
    crossfade.reset (sampleRate, true);

    // One question per instance, as every edition asks it; the answer leaves on the update port.
    updateThread = std::thread ([this]
    {
        updateAvailable.store (isNewerVersionAvailable (updateEndpoint(), OLVAR_VERSION_TEXT));
    });
}

// A pending request keeps the host waiting here; the thread never outlives the instance.
PluginInstance::~PluginInstance()
{
    updateThread.join();
}

void PluginInstance::connect (std::uint32_t port, void* data)
{
    if (port < numControlPorts)
    {
        controls[port] = static_cast<float*> (data);
        return;
    }

    const auto audio = port - firstAudioPort;

    if (audio < (std::uint32_t) channels)
        inputs[audio] = static_cast<const float*> (data);
    else if (audio < numAudioPorts (channels))
        outputs[audio - (std::uint32_t) channels] = static_cast<float*> (data);
}

void PluginInstance::activate()
{
    block.prepare (sampleRate);

    // The first run after activation starts at rest in whatever state the host's bypass holds.
    crossfadeStartsAtRest = true;
}

void PluginInstance::deactivate()
{
    block.release();
}

// A value that is not a number leaves the control as it was; the switch is on above zero
// (LV2's rule); an amount is clamped and snapped to its step.
void PluginInstance::applyControls()
{
    const auto read = [this] (Port port, auto&& apply)
    {
        if (const auto* value = controls[port]; value != nullptr && std::isfinite (*value))
            apply (*value);
    };

    read (enablePort, [this] (float value) { enabled = value > 0.0f; });
    read (mainPort, [this] (float value) { mainAmount = core::legalAmount (mainDefinition, value); });
    read (pitchPort, [this] (float value) { pitchAmount = core::legalAmount (pitchDefinition, value); });

    if (const auto* value = controls[activePort]; value != nullptr && std::isfinite (*value))
        active = *value > 0.0f;
}

bool PluginInstance::audioConnected() const
{
    for (int c = 0; c < channels; ++c)
        if (inputs[(size_t) c] == nullptr || outputs[(size_t) c] == nullptr)
            return false;

    return true;
}

void PluginInstance::run (std::uint32_t frames)
{
    if (! audioConnected())
        return;

    applyControls();

    if (crossfadeStartsAtRest)
        crossfade.reset (sampleRate, active);
    else
        crossfade.setActive (active);

    crossfadeStartsAtRest = false;

    // The engine counts frames in ints; longer runs go in int-sized pieces.
    constexpr auto longest = (std::uint32_t) std::numeric_limits<int>::max();
    std::uint32_t offset = 0;

    do
    {
        const auto piece = (int) std::min (frames - offset, longest);

        if (crossfade.isFading())
            processWithCrossfade (offset, piece);
        else
        {
            passInputThrough (offset, piece);

            if (! crossfade.isBypassed())
                process (offset, piece);
        }

        offset += (std::uint32_t) piece;
    }
    while (offset < frames);

    publishOutputs();
}

// Processing is in place on the outputs; the host may pass the same buffer for both sides.
void PluginInstance::passInputThrough (std::uint32_t offset, int frames)
{
    for (int c = 0; c < channels; ++c)
        if (inputs[(size_t) c] != outputs[(size_t) c])
            std::memmove (outputs[(size_t) c] + offset, inputs[(size_t) c] + offset, (size_t) frames * sizeof (float));
}

void PluginInstance::process (std::uint32_t offset, int frames)
{
    const auto mono = channels == 1;
    auto* left = outputs[0] + offset;
    auto* right = mono ? left : outputs[1] + offset;

    block.process (left, right, frames, sampleRate, enabled, mono, [this] (double& main, double& pitch)
    {
        main = (double) mainAmount;
        pitch = (double) pitchAmount;
    });
}

// The dry input is kept aside a stretch at a time, so a fade needs no buffer the size of a block.
void PluginInstance::processWithCrossfade (std::uint32_t offset, int frames)
{
    for (int done = 0; done < frames;)
    {
        const auto stretch = std::min (frames - done, dryFrames);
        const auto at = offset + (std::uint32_t) done;
        std::array<const float*, maxChannels> dryData {};
        std::array<float*, maxChannels> wetData {};

        for (int c = 0; c < channels; ++c)
        {
            std::copy_n (inputs[(size_t) c] + at, stretch, dry[(size_t) c].data());
            dryData[(size_t) c] = dry[(size_t) c].data();
            wetData[(size_t) c] = outputs[(size_t) c] + at;
        }

        passInputThrough (at, stretch);
        process (at, stretch);
        crossfade.mix (dryData.data(), wetData.data(), channels, stretch);
        done += stretch;
    }
}

void PluginInstance::writeOutput (Port port, float value)
{
    if (auto* destination = controls[port])
        *destination = value;
}

// The band gains are what the equaliser applies: none while it is switched off (the editor
// shows its bar graphs dark then).
void PluginInstance::publishOutputs()
{
    writeOutput (lowGainPort, enabled ? (float) engine.gain128.load (std::memory_order_relaxed) : 0.0f);
    writeOutput (highGainPort, enabled ? (float) engine.gain8k.load (std::memory_order_relaxed) : 0.0f);
    writeOutput (overloadLeftPort, (float) block.overLampL.load (std::memory_order_relaxed));
    writeOutput (overloadRightPort, (float) block.overLampR.load (std::memory_order_relaxed));
    writeOutput (updatePort, updateAvailable.load() ? 1.0f : 0.0f);
}

} // namespace olvar::lv2
