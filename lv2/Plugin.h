// One instance of the LV2 edition: the engine and its block rules (the plain C++ core) behind
// plain LV2 ports. The host's control values are quantised as the plug-in parameters quantise
// them at the start of every run; what the editor shows from the audio thread goes out on
// output ports. Each instance asks once, on a thread of its own, whether a newer version exists.
#pragma once

#include "BypassCrossfade.h"
#include "CDSP.h"
#include "Ports.h"
#include "core/BlockProcessor.h"

#include <array>
#include <atomic>
#include <thread>

namespace olvar::lv2
{

class PluginInstance
{
public:
    // channels: 1 (the mono variant) or 2.
    PluginInstance (int channels, double sampleRate);
    ~PluginInstance();

    void connect (std::uint32_t port, void* data);
    void activate();
    void run (std::uint32_t frames);
    void deactivate();

    PluginInstance (const PluginInstance&) = delete;
    PluginInstance& operator= (const PluginInstance&) = delete;

private:
    static constexpr int maxChannels = 2;
    static constexpr int dryFrames = 1024;

    void applyControls();
    bool audioConnected() const;
    void passInputThrough (std::uint32_t offset, int frames);
    void process (std::uint32_t offset, int frames);
    void processWithCrossfade (std::uint32_t offset, int frames);
    void publishOutputs();
    void writeOutput (Port port, float value);

    const int channels;
    const double sampleRate;
    CDSP engine;
    core::BlockProcessor block { engine };

    bool enabled;
    float mainAmount, pitchAmount;

    std::array<float*, numControlPorts> controls {};
    std::array<const float*, maxChannels> inputs {};
    std::array<float*, maxChannels> outputs {};

    bool active = true;
    bool crossfadeStartsAtRest = true;
    BypassCrossfade crossfade;
    std::array<std::array<float, dryFrames>, maxChannels> dry {};

    std::atomic<bool> updateAvailable { false };
    std::thread updateThread;
};

} // namespace olvar::lv2
