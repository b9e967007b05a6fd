#pragma once

#include <juce_core/juce_core.h>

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
