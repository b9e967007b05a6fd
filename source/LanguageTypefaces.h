#pragma once

#include <juce_core/juce_core.h>

namespace olvar
{

// The installed typefaces that cover the language of a language code ("ja_JP.UTF-8",
// "zh-Hans-CN") and have a glyph for every character of text, best first: on Linux in
// fontconfig's order of preference, Chinese of the user's script before Chinese of another; on
// Windows among the faces Windows lists for the language's character set, its own interface
// faces first. None on macOS, where the font rule's faces come with the system.
juce::StringArray typefacesDrawing (const juce::String& languageCode, const juce::String& text);

} // namespace olvar
