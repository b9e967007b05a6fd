#pragma once

#include <juce_graphics/juce_graphics.h>

// What an X window and every window inside it show, read through the Composite extension:
// the window is kept in off-screen storage, so other windows on the shared display cannot
// cover it and it may be larger than the screen. A hosted plug-in draws its editor into its
// own window inside the host's, out of reach of the host's component snapshots.
class OffscreenWindowCapture
{
public:
    explicit OffscreenWindowCapture (unsigned long window);
    ~OffscreenWindowCapture();

    // The window's pixels, opaque; invalid when the window cannot be read.
    juce::Image capture();

private:
    void* display = nullptr;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (OffscreenWindowCapture)
};
