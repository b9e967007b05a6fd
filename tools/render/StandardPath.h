// Paths between JUCE and the standard library's filesystem calls.
#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>

namespace olvar::render
{

// The path as the standard library takes it: from UTF-16 on Windows, where narrow strings are
// read in the ANSI code page, which cannot name every file.
inline std::filesystem::path standardPath (const juce::File& file)
{
   #if JUCE_WINDOWS
    return std::filesystem::path (file.getFullPathName().toWideCharPointer());
   #else
    return std::filesystem::path (file.getFullPathName().toStdString());
   #endif
}

inline juce::File juceFile (const std::filesystem::path& path)
{
   #if JUCE_WINDOWS
    return juce::File (juce::String (path.wstring().c_str()));
   #else
    return juce::File (juce::String::fromUTF8 (path.c_str()));
   #endif
}

} // namespace olvar::render
