// A small LV2 host on Debian's lilv, as plain hosts use it: the plug-ins of one bundle (with
// the system's LV2 specifications, never a user's installed plug-ins), an instance with every
// port connected to storage of the host's own, audio connected at each run. It offers the
// plug-in no features unless asked. Nothing in run allocates, locks or calls the system.
//
// Programs that link the plug-in's shared code also hold JUCE's own copy of lilv; which lilv
// this host reaches in them is the program's choice (tests/CMakeLists.txt says how).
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

    // The plug-in with this URI in the bundle, or null (also when only another bundle, such as
    // a copy installed in the system's folder, describes it).
    const LilvPlugin* plugin (const std::string& uri) const;

    // The features the plug-in with this URI requires of its host, by URI.
    std::vector<std::string> requiredFeatures (const std::string& uri) const;

    LilvWorld* get() const { return world; }

    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

private:
    LilvWorld* world = nullptr;
    LilvNode* bundle = nullptr;
};

// A control port as the plug-in's description gives it.
struct Lv2ControlPort
{
    uint32_t index = 0;
    std::string symbol, name;
    float minimum = 0.0f, maximum = 1.0f, defaultValue = 0.0f;
    bool isInput = false;
    bool toggled = false;      // lv2:toggled: on above zero
    bool enablesPlugin = false; // lv2:designation lv2:enabled: the host's bypass, 0 = bypassed
};

class Lv2Instance
{
public:
    // Null features: none offered. isValid() is false when the plug-in refuses to instantiate.
    Lv2Instance (const Lv2World& world, const LilvPlugin* plugin, double sampleRate,
                 const LV2_Feature* const* features = nullptr);
    ~Lv2Instance();

    bool isValid() const { return instance != nullptr; }

    // The plug-in's name (doap:name).
    std::string getName() const;

    // Every control port, inputs and outputs, in index order.
    const std::vector<Lv2ControlPort>& getControlPorts() const { return controlPorts; }

    // The port's index by symbol; throws std::out_of_range for an unknown symbol.
    uint32_t port (const std::string& symbol) const;

    // Input controls start at their defaults; outputs as the plug-in last wrote them. By index,
    // they look nothing up, so they suit the audio thread.
    void setControl (const std::string& symbol, float value);
    float control (const std::string& symbol) const;
    void setControl (uint32_t portIndex, float value) { controls.at (portIndex) = value; }
    float control (uint32_t portIndex) const { return controls.at (portIndex); }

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
    std::vector<Lv2ControlPort> controlPorts;
    std::vector<uint32_t> audioInputs, audioOutputs;
    bool active = false;
};
