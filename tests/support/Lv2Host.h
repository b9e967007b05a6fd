// A small LV2 host on Debian's lilv, as plain hosts use it: the plug-ins of one bundle (with
// the system's LV2 specifications, never a user's installed plug-ins), an instance with every
// port connected to storage of the host's own, audio connected at each run. It offers the
// plug-in no features unless asked. Nothing in run allocates, locks or calls the system.
#pragma once

#include <lilv/lilv.h>

#include <memory>
#include <string>
#include <vector>

class Lv2World
{
public:
    explicit Lv2World (const std::string& bundleFolder);
    ~Lv2World();

    // The plug-in with this URI, or null.
    const LilvPlugin* plugin (const std::string& uri) const;

    LilvWorld* get() const { return world; }

    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

private:
    LilvWorld* world = nullptr;
};

class Lv2Instance
{
public:
    // Null features: none offered. isValid() is false when the plug-in refuses to instantiate.
    Lv2Instance (const Lv2World& world, const LilvPlugin* plugin, double sampleRate,
                 const LV2_Feature* const* features = nullptr);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }

    // The port's index by symbol; throws std::out_of_range for an unknown symbol.
    uint32_t port (const std::string& symbol) const;

    // Input controls start at their defaults; outputs as the plug-in last wrote them.
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;
    void setControlAt (uint32_t port, float value) { controls.at (port) = value; }

    int getNumAudioInputs() const { return (int) audioInputs.size(); }
    int getNumAudioOutputs() const { return (int) audioOutputs.size(); }

    void activate();
    void deactivate();

    // One run: in and out (one pointer per channel) may be the same buffers.
    void run (const float* const* in, float* const* out, uint32_t frames);

    LilvInstance* get() const { return instance; }

    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

private:
    const LilvPlugin* plugin;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;            // one per port; audio ports' entries unused
    std::vector<uint32_t> audioInputs, audioOutputs;
    bool active = false;
};
