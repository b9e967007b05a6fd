#include "Plugin.h"

#include "ParameterPorts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace olvar::lv2
{

PluginInstance::PluginInstance (int channelsToUse, double rate)
    : channels (channelsToUse), sampleRate (rate)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<OlvarAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor->setBusesLayout (layout);

    // The processor needs no block length: any length the host passes is processed as it comes.
    processor->setRateAndBufferSizeDetails (sampleRate, 0);
    crossfade.reset (sampleRate, true);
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
    processor->prepareToPlay (sampleRate, 0);

    // The first run after activation starts at rest in whatever state the host's bypass holds.
    crossfadeStartsAtRest = true;
}

void PluginInstance::deactivate()
{
    processor->releaseResources();
}

void PluginInstance::applyControls()
{
    for (const auto port : { enablePort, mainPort, pitchPort })
        if (const auto* value = controls[port])
            setParameterFromPort (*processor, port, *value);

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

    // JUCE counts samples in ints; longer runs go in int-sized pieces.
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
    std::array<float*, maxChannels> channelData {};

    for (int c = 0; c < channels; ++c)
        channelData[(size_t) c] = outputs[(size_t) c] + offset;

    view.setDataToReferTo (channelData.data(), channels, frames);
    processor->processBlock (view, noMidi);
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
    const auto& dsp = *processor->dsp;
    const auto on = processor->enableParam->get();
    writeOutput (lowGainPort, on ? (float) dsp.gain128.load (std::memory_order_relaxed) : 0.0f);
    writeOutput (highGainPort, on ? (float) dsp.gain8k.load (std::memory_order_relaxed) : 0.0f);
    writeOutput (overloadLeftPort, (float) processor->overLampL.load (std::memory_order_relaxed));
    writeOutput (overloadRightPort, (float) processor->overLampR.load (std::memory_order_relaxed));
    writeOutput (updatePort, processor->updateAvailable.load() ? 1.0f : 0.0f);
}

} // namespace olvar::lv2
