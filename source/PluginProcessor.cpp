/*
 * Connects the host to the audio engine. The constructor registers three parameters, and each
 * audio block goes to the shared block processor along with a callback that reads the two amounts.
 * The editor works on the same parameters and on atomics the processor exposes. A background
 * thread, started at most once per processor, asks whether a newer version exists and leaves the
 * answer in a flag the editor's timer polls. Saving and restoring state both work on the same
 * three parameters.
 */
#include "PluginProcessor.h"

#include "PluginEditor.h"

#include "StateBlock.h"
#include "core/Parameters.h"

namespace
{
const auto& enableDefinition = olvar::core::parameters[olvar::core::enableIndex];

// Returns a raw pointer that the caller must pass to addParameter(), which takes ownership.
juce::AudioParameterFloat* makeAmountParameter (const olvar::core::ParameterDefinition& definition)
{
    // Built with the 0.01 step so the value text keeps two decimals, then narrowed to the step.
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID { definition.id, 0 }, definition.name,
                                                     juce::NormalisableRange<float> (definition.minimum, definition.maximum, 0.01f),
                                                     definition.defaultValue);
    parameter->range = juce::NormalisableRange<float> (definition.minimum, definition.maximum, definition.step, 1.0f, false);
    return parameter;
}
} // namespace

// dsp has to be declared before block in the class: members are initialised in declaration order,
// and block binds to *dsp.
OlvarAudioProcessor::OlvarAudioProcessor (const juce::String& updateEndpointToUse, UpdateCheck updateCheck)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      dsp (std::make_unique<CDSP>()),
      updateEndpoint (updateEndpointToUse)
{
    // The order of these calls sets the parameter indices, so reordering them would redirect hosts
    // that address parameters by index.
    addParameter (enableParam = new juce::AudioParameterBool (juce::ParameterID { enableDefinition.id, 0 }, enableDefinition.name,
                                                              enableDefinition.defaultValue >= 0.5f));
    addParameter (mainParam = makeAmountParameter (olvar::core::parameters[olvar::core::mainIndex]));
    addParameter (pitchParam = makeAmountParameter (olvar::core::parameters[olvar::core::pitchIndex]));

    if (updateCheck == UpdateCheck::start)
        startBackgroundTasks();
}

OlvarAudioProcessor::~OlvarAudioProcessor()
{
    // A pending request keeps the destructor waiting; the thread never outlives the processor.
    if (updateThread.joinable())
        updateThread.join();
}

void OlvarAudioProcessor::startBackgroundTasks()
{
    bool expected = false;

    // Lets one caller through, even if two arrive together. A second start would assign to a
    // thread that is still joinable, which ends the process.
    if (! backgroundTasksStarted.compare_exchange_strong (expected, true))
        return;

    updateThread = std::thread ([this]
    {
        // Runs on its own thread, so a slow answer holds up neither the host nor the editor while
        // it is pending.
        updateAvailable.store (olvar::isNewerVersionAvailable (updateEndpoint, OLVAR_VERSION_TEXT));
    });
}

const juce::String OlvarAudioProcessor::getName() const { return "Olvar"; }

void OlvarAudioProcessor::prepareToPlay (double sampleRate, int)
{
    block.prepare (sampleRate);
}

void OlvarAudioProcessor::releaseResources()
{
    block.release();
}

// Both precisions share one path: each sample is widened to double for the engine and the
// result rounded back, which is what converting the whole block would give, without a buffer.
template <typename Sample>
void OlvarAudioProcessor::processSamples (juce::AudioBuffer<Sample>& buffer)
{
    const auto numInputs = getTotalNumInputChannels();
    const auto numSamples = buffer.getNumSamples();

    // Outputs without a matching input may hold leftover data and are silenced. The smaller count
    // keeps the loop inside a buffer that has fewer channels than the layout.
    for (auto channel = numInputs; channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    const auto enabled = enableParam->get();
    const auto numChannels = buffer.getNumChannels();

    // Past this point the pointers can be null only while the effect is disabled.
    if (enabled && numChannels == 0)
        return;

    // In mono both pointers refer to channel 0, and the flag tells the block processor so. One
    // input channel or one buffer channel is enough for this.
    const auto mono = numInputs < 2 || numChannels < 2;
    auto* left = numChannels > 0 ? buffer.getWritePointer (0) : nullptr;
    auto* right = mono ? left : buffer.getWritePointer (1);

    // The controls are read for every frame, so a change lands at the next frame.
    block.process (left, right, numSamples, getSampleRate(), enabled, mono,
                   [this] (double& main, double& pitch)
                   {
                       main = (double) mainParam->get();
                       pitch = (double) pitchParam->get();
                   });
}

void OlvarAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer);
}

void OlvarAudioProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processSamples (buffer);
}

bool OlvarAudioProcessor::supportsDoublePrecisionProcessing() const { return true; }
double OlvarAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OlvarAudioProcessor::acceptsMidi() const { return false; }
bool OlvarAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* OlvarAudioProcessor::createEditor()
{
    return new OlvarAudioProcessorEditor (*this);
}

bool OlvarAudioProcessor::hasEditor() const { return true; }

// JUCE asks for at least one program even where programs are not used, as some hosts cope badly
// with 0.
int OlvarAudioProcessor::getNumPrograms() { return 1; }
int OlvarAudioProcessor::getCurrentProgram() { return 0; }
void OlvarAudioProcessor::setCurrentProgram (int) {}
const juce::String OlvarAudioProcessor::getProgramName (int) { return {}; }
void OlvarAudioProcessor::changeProgramName (int, const juce::String&) {}

void OlvarAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The order enable, main, pitch must stay the same as in setStateInformation().
    olvar::writeStateBlock (destData, { *enableParam, *mainParam, *pitchParam });
}

void OlvarAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    olvar::restoreStateBlock (data, sizeInBytes, { *enableParam, *mainParam, *pitchParam });
}

// Accepts mono to mono and stereo to stereo. Mixed layouts such as mono to stereo are refused, as
// is a disabled main output.
bool OlvarAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The default arguments apply, so an instance created here starts the update check in its
    // constructor.
    return new OlvarAudioProcessor();
}
