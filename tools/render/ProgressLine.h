// olvar-render's progress bar on stderr, each render's share of it, and the notes printed in its
// place.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

namespace olvar::render
{

// A single updating line on stderr showing how much of the work is done, in whatever unit
// the caller counts (seconds of audio, say); it draws nothing when not enabled.
class ProgressLine
{
public:
    ProgressLine (double totalWork, bool enabled);

    void update (double done);

    // Clears the line so that a message can be printed in its place; the next update draws it again.
    void hide();

    // Ends the line, leaving the bar as last drawn.
    void finish();

private:
    double total;
    bool enabled;
    int shownPercent = -1;
    bool visible = false;
};

// One render's part of the progress bar: from start, as long as its audio, in equal parts per pass.
struct ProgressShare
{
    ProgressLine& line;
    double start, seconds;
    int passes;

    void update (int pass, double fraction) const
    {
        line.update (start + seconds * std::min (1.0, (pass + fraction) / passes));
    }
};

// "olvar-render: TEXT" on a line of its own on stderr, where the bar was.
void printNote (ProgressLine& progress, const juce::String& text);

} // namespace olvar::render
