// olvar-render's progress bar and the notes printed in its place.
#include "ProgressLine.h"

#include <iostream>
#include <string>

namespace olvar::render
{
namespace
{
constexpr int barWidth = 30;
// The 7 is two brackets, a space and the four characters of "100%", so 37 blanks cover the longest
// line.
constexpr int lineWidth = barWidth + 7; // "[bar] 100%"
} // namespace

// The tiny minimum keeps draw from dividing by zero when there is no work.
ProgressLine::ProgressLine (double totalWork, bool shouldDraw)
    : total (std::max (totalWork, 1.0e-9)), enabled (shouldDraw)
{
}

void ProgressLine::add (double work)
{
    // Nothing new: a bar cleared for a report stays cleared, and is not drawn full twice.
    if (work <= 0.0)
        return;

    const std::scoped_lock locked (lock);
    done += work;
    draw();
}

// Callers must hold lock.
void ProgressLine::draw()
{
    if (! enabled)
        return;

    const auto percent = (int) (100.0 * std::clamp (done / total, 0.0, 1.0));

    // Redraws only when the whole percentage changes or the bar was cleared.
    if (percent == shownPercent && visible)
        return;

    shownPercent = percent;
    visible = true;
    // Rounds down: 50% fills 15 of 30 cells, 99% fills 29, and only 100% fills all.
    const auto filled = percent * barWidth / 100;
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '-') << "] "
              << percent << "%" << std::flush;
}

// write runs under the lock, so it must not call this object's locking methods: the mutex is not
// recursive.
void ProgressLine::printInPlace (const std::function<void()>& write)
{
    const std::scoped_lock locked (lock);

    if (visible)
        std::cerr << "\r" << std::string ((size_t) lineWidth, ' ') << "\r" << std::flush;

    visible = false;
    write();
}

void ProgressLine::finish()
{
    const std::scoped_lock locked (lock);

    if (visible)
        std::cerr << "\n" << std::flush;

    visible = false;
}

void printNote (ProgressLine& progress, const juce::String& text)
{
    progress.printInPlace ([&text] { std::cerr << "olvar-render: " << text << "\n" << std::flush; });
}

} // namespace olvar::render
