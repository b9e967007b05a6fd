#pragma once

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

} // namespace olvar::render
