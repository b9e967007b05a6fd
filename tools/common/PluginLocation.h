#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Where the tools look for Olvar.vst3 when no --plugin is given: where the platform's VST3
// hosts look. Linux: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3; Windows:
// %CommonProgramFiles%\VST3; macOS: ~/Library/Audio/Plug-Ins/VST3, /Library/Audio/Plug-Ins/VST3.
juce::Array<juce::File> defaultPluginFolders();

// Olvar.vst3 in the first of the folders that holds one.
std::optional<juce::File> findPluginIn (const juce::Array<juce::File>& folders);

// The folders as help texts name them, the home folder as "~": "~/.vst3, /usr/lib/vst3 or /usr/local/lib/vst3".
juce::String describeFolders (const juce::Array<juce::File>& folders);

// Says where it looked, and how to name a bundle instead.
juce::String pluginNotFoundMessage (const juce::Array<juce::File>& folders);
