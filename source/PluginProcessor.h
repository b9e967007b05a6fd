#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "CDSP.h"
#include "core/BlockProcessor.h"
#include "UpdateCheck.h"

#include <atomic>
#include <memory>
#include <thread>

class OlvarAudioProcessor : public juce::AudioProcessor
{
public:
    // Whether the constructor starts the update check. A processor that only mirrors another
    // instance for an editor (the LV2 UI's) skips it: each plug-in instance asks once.
    enum class UpdateCheck { start, skip };

    // The update check asks updateEndpoint; hosts use the build's endpoint.
    explicit OlvarAudioProcessor (const juce::String& updateEndpoint = olvar::getUpdateEndpoint(),
                                  UpdateCheck updateCheck = UpdateCheck::start);
    ~OlvarAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    bool supportsDoublePrecisionProcessing() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void startBackgroundTasks();

    juce::AudioParameterBool* enableParam = nullptr;
    juce::AudioParameterFloat* mainParam = nullptr;
    juce::AudioParameterFloat* pitchParam = nullptr;

    std::unique_ptr<CDSP> dsp;
    // Block processing, the same in every edition: this processor answers the host around it.
    olvar::core::BlockProcessor block { *dsp };

    // What block processing shares with the editor, under the names the editor and hosts use.
    std::atomic<int>& lowLampLevel = block.lowLampLevel;
    std::atomic<int>& highLampLevel = block.highLampLevel;
    std::atomic<int>& overLampL = block.overLampL;
    std::atomic<int>& overLampR = block.overLampR;

    int& overHoldCount = block.overHoldCount;
    int& overHoldLimit = block.overHoldLimit;
    bool& overHolding = block.overHolding;

    static constexpr int silentStretchToClear = olvar::core::BlockProcessor::silentStretchToClear;
    int& silentFrames = block.silentFrames;

    std::atomic<bool> backgroundTasksStarted { false };
    std::thread updateThread;
    std::atomic<bool> updateAvailable { false };

private:
    template <typename Sample>
    void processSamples (juce::AudioBuffer<Sample>& buffer);

    const juce::String updateEndpoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OlvarAudioProcessor)
};
