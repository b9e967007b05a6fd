#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// What JUCE's VST3 host is given for a bundle. JUCE 7.0.5 on Windows loads only the module
// inside the bundle (Contents/x86_64-win/NAME.vst3); elsewhere it takes the bundle itself.
inline juce::String vst3HostingPath (const juce::File& bundle)
{
   #if JUCE_WINDOWS
    if (bundle.isDirectory())
        return bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
   #endif

    return bundle.getFullPathName();
}

// The plug-in in a bundle as JUCE's VST3 host finds it, or nothing and the reason: no bundle
// there, or one that does not load.
inline std::unique_ptr<juce::PluginDescription> describeVst3 (juce::VST3PluginFormat& format, const juce::File& bundle,
                                                               juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no plug-in bundle at " + bundle.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, vst3HostingPath (bundle));

    if (found.isEmpty())
    {
        error = bundle.getFullPathName() + " is not a loadable VST3 plug-in";
        return nullptr;
    }

    return std::make_unique<juce::PluginDescription> (*found[0]);
}
