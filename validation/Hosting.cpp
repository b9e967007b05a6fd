// olvar-validate's hosting of the bundle under test.
#include "Hosting.h"

#include "Vst3Bundle.h"

#if OLVAR_VALIDATE_LV2
 #include "Lv2Hosting.h"
#endif

namespace olvar::validate
{
namespace
{
// Loads and prepares the one bundle the program tests, hiding from the cases whether it is LV2 or
// VST3. The path kept here is what loadPlugin reads, and the folder's extension decides which host
// takes it. It has to be set before the first load, because a VST3's description is looked up once
// and then reused. bundleError works from its own argument and leaves this path alone.
juce::File bundleUnderTest;
} // namespace

// JUCE compares extensions without regard to case, so NAME.LV2 counts too.
bool isLv2Bundle (const juce::File& bundle)
{
    return bundle.hasFileExtension ("lv2");
}

// This build's hosts: the Windows edition has no LV2 edition, and builds no LV2 host.
std::optional<juce::String> bundleError (const juce::File& bundle)
{
    if (isLv2Bundle (bundle))
    {
       #if OLVAR_VALIDATE_LV2
        return lv2BundleError (bundle);
       #else
        return "this build hosts no LV2 plug-ins: " + bundle.getFullPathName();
       #endif
    }

    juce::VST3PluginFormat format;
    juce::String error;

    if (describeVst3 (format, bundle, error) == nullptr)
        return error;

    return std::nullopt;
}

void setBundleUnderTest (const juce::File& bundle)
{
    bundleUnderTest = bundle;
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate, int block)
{
   #if OLVAR_VALIDATE_LV2
    if (isLv2Bundle (bundleUnderTest))
        return loadLv2Plugin (bundleUnderTest, rate);
   #endif

    static juce::VST3PluginFormat format;
    // Runs on the first VST3 load only. A failed lookup is kept as well: later calls return null
    // without scanning again.
    static const auto description = []
    {
        juce::String error;
        return describeVst3 (format, bundleUnderTest, error);
    }();

    if (description == nullptr)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*description, rate, block, error);
}

// The name must match exactly, case included, and the first match wins. The processor keeps
// ownership of the parameter.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

// The order is the one listed here, not the processor's; a name that is not found is skipped, so
// the result can be shorter.
std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::AudioProcessorParameter*> result;

    for (const auto* name : { "Enable", "Level", "Pitch" })
        if (auto* parameter = findParameter (processor, name))
            result.push_back (parameter);

    return result;
}

bool setLayout (juce::AudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    return processor.setBusesLayout (layout);
}

// The order matters: layout and precision are changed while processing is stopped, and
// prepareToPlay comes last because it acts on them. The LV2 instance, for one, picks its mono or
// stereo variant there from the channel count.
void prepareToProcess (juce::AudioProcessor& processor, int channels, juce::AudioProcessor::ProcessingPrecision precision,
                       double rate, int blockSize)
{
    processor.releaseResources();
    setLayout (processor, channels);
    processor.setProcessingPrecision (precision);
    processor.prepareToPlay (rate, blockSize);
}

} // namespace olvar::validate
