// olvar-render's failures: anything that stops a render, printed as one line.
#pragma once

#include <juce_core/juce_core.h>

namespace olvar::render
{

// Thrown for anything that stops a render; it is printed as one line.
struct Failure
{
    juce::String message;
};

[[noreturn]] inline void fail (const juce::String& message)
{
    throw Failure { message };
}

} // namespace olvar::render
