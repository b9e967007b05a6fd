#pragma once

// What the timing entries and the self-noise measurement share: loading and preparing hosted
// plug-ins, finding their parameters, Olvar's controls and the peers' settings.

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace olvarbench
{
constexpr double sampleRate = 48000.0;
constexpr float boostAmount = 0.75f; // main amount: readout +50, all five bands running
constexpr float cutAmount = 0.25f;   // readout -50
constexpr float balance = 0.5f;

// A parameter by ID (LV2 ports are "sym:<symbol>") or by name.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& idOrName);

void prepareStereo (juce::AudioProcessor& processor, int blockSize, bool isDouble);

// The first plug-in the format finds at identifier (a path or URI), instantiated; null with a reason.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                       int blockSize, juce::String& error);

// Olvar's parameters are 0..1, so the normalised value is the value.
struct OlvarControls
{
    explicit OlvarControls (juce::AudioProcessor& processor);

    bool valid() const { return enable != nullptr && main != nullptr && pitch != nullptr; }
    void set (float mainAmount) const;

    juce::AudioProcessorParameter* enable = nullptr;
    juce::AudioProcessorParameter* main = nullptr;
    juce::AudioProcessorParameter* pitch = nullptr;
};

// Peers, hosted as LV2. Each setting is given as the text the host would type, so enumerated
// ports take their labels and the others their plain values.
struct PeerSetting
{
    std::string port, text;
};

struct Peer
{
    std::string entry, uri;
    std::vector<PeerSetting> settings;
    std::string note;
};

// The peers set as near to Olvar's bands at `mainAmount` (boostAmount or cutAmount) as their
// controls allow.
std::vector<Peer> peers (float mainAmount);

// Loads and prepares a peer in single precision with its settings; null with a reason in `note`.
std::unique_ptr<juce::AudioPluginInstance> loadPeer (juce::LV2PluginFormat& format, const Peer& peer, int blockSize,
                                                     std::string& note);
} // namespace olvarbench
