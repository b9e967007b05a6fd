// olvar-validate's LV2 hosting of the bundle under test.
#include "Lv2Hosting.h"

#include "Lv2PluginInstance.h"

namespace olvar::validate
{

// Finds the plug-in's two variants by URI in one lilv world shared by the checks and the loads: 1
// channel gives the "#mono" URI, any other count the stereo one.
std::string lv2Uri (int channels)
{
    return channels == 1 ? OLVAR_LV2_URI "#mono" : OLVAR_LV2_URI;
}

const Lv2World& lv2WorldOf (const juce::File& bundle)
{
    static const Lv2World world (bundle.getFullPathName().toStdString());
    return world;
}

std::optional<juce::String> lv2BundleError (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return "no LV2 bundle folder at " + bundle.getFullPathName();

    // Both variants are required: a bundle with only one is refused, and the message names the
    // missing one.
    for (int channels : { 2, 1 })
        if (lv2WorldOf (bundle).plugin (lv2Uri (channels)) == nullptr)
            return bundle.getFullPathName() + " does not describe the LV2 plug-in <" + lv2Uri (channels) + ">";

    return std::nullopt;
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& bundle, double rate)
{
    return Lv2PluginInstance::load (lv2WorldOf (bundle), rate);
}

} // namespace olvar::validate
