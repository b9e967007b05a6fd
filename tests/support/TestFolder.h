#pragma once

#include <juce_core/juce_core.h>

// A folder of this process's own in the system's temporary folder. It is created in one step
// under a name nobody else holds (a check followed by a create would let two test processes
// started together share one folder, and the first to finish delete it under the other), and
// it goes, with everything in it, when this object does.
class TestFolder
{
public:
    explicit TestFolder (const juce::String& purpose);
    ~TestFolder();

    TestFolder (const TestFolder&) = delete;
    TestFolder& operator= (const TestFolder&) = delete;

    const juce::File& getFile() const noexcept { return folder; }
    juce::File getChildFile (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
