// olvar-render's progress bar on stderr, each render's share of it, and the notes printed in its
// place.
#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <mutex>

namespace olvar::render
{

// A single updating line on stderr showing how much of the work is done, in whatever unit the
// caller counts (seconds of audio, say); it draws nothing when not enabled. Renders on several
// threads add to it at once.
class ProgressLine
{
public:
    ProgressLine (double totalWork, bool enabled);

    void add (double work);

    // Clears the line, runs write (which prints in its place), and leaves the next add to draw
    // the bar again.
    void printInPlace (const std::function<void()>& write);

    // Ends the line, leaving the bar as last drawn.
    void finish();

private:
    void draw();

    std::mutex lock;
    double total, done = 0.0;
    bool enabled;
    int shownPercent = -1;
    bool visible = false;
};

// One render's part of the progress bar: as long as its audio, in equal parts per pass.
class ProgressShare
{
public:
    ProgressShare (ProgressLine& lineToShare, double secondsOfAudio, int numPasses)
        : line (lineToShare), seconds (secondsOfAudio), passes (numPasses) {}

    void update (int pass, double fraction)
    {
        moveTo (seconds * std::min (1.0, (pass + fraction) / passes));
    }

    // The whole share, also when a render failed part of the way.
    void complete() { moveTo (seconds); }

private:
    void moveTo (double reached)
    {
        line.add (reached - reported);
        reported = reached;
    }

    ProgressLine& line;
    double seconds;
    int passes;
    double reported = 0.0;
};

// "olvar-render: TEXT" on a line of its own on stderr, where the bar was.
void printNote (ProgressLine& progress, const juce::String& text);

} // namespace olvar::render
