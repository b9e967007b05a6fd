// The editor's art: its sixteen images, embedded at the editor's size and at twice that size,
// and drawn at the screen's density (the one place that chooses between the two sizes).
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar::art
{

// One of the editor's images, embedded at its editor size and at twice that size.
struct Piece
{
    const unsigned char* data;
    int size;
    const unsigned char* dataAt2x;
    int sizeAt2x;
};

extern const Piece background, decimalPoint, powerKey, logo, digits, overLamp, verticalCap, horizontalCap;

// Each bar graph's segments, 1 (lowest) to 4, each a whole meter-window overlay.
extern const Piece highSegments[4], lowSegments[4];

// The image at the editor's size: every size and position is taken from it.
juce::Image editorSized (const Piece& image);

// Draws the part `source` of an image (editor pixels) into `destination`. A context with more
// than one device pixel per editor pixel (a host's scale, the display's, the desktop's global
// scale) gets the twice-size image: a plain copy at 2, drawn down with smoothing between 1 and
// 2, so the art is never enlarged. At 1 the normal image is copied as it is.
void draw (juce::Graphics& g, const Piece& image, juce::Rectangle<int> destination, juce::Rectangle<int> source);

// The whole image at its own editor size.
void drawAt (juce::Graphics& g, const Piece& image, int x, int y);

} // namespace olvar::art
