// olvar-render's progress bar and the notes printed in its place.
#include "ProgressLine.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace olvar::render
{
namespace
{
constexpr int barWidth = 30;
constexpr int lineWidth = barWidth + 7; // "[bar] 100%"
} // namespace

ProgressLine::ProgressLine (double totalWork, bool shouldDraw)
    : total (std::max (totalWork, 1.0e-9)), enabled (shouldDraw)
{
}

void ProgressLine::update (double done)
{
    if (! enabled)
        return;

    const auto percent = (int) (100.0 * std::clamp (done / total, 0.0, 1.0));

    if (percent == shownPercent && visible)
        return;

    shownPercent = percent;
    visible = true;
    const auto filled = percent * barWidth / 100;
    std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '-') << "] "
              << percent << "%" << std::flush;
}

void ProgressLine::hide()
{
    if (! visible)
        return;

    visible = false;
    std::cerr << "\r" << std::string ((size_t) lineWidth, ' ') << "\r" << std::flush;
}

void ProgressLine::finish()
{
    if (visible)
        std::cerr << "\n" << std::flush;

    visible = false;
}

void printNote (ProgressLine& progress, const juce::String& text)
{
    progress.hide();
    std::cerr << "olvar-render: " << text << "\n" << std::flush;
}

} // namespace olvar::render
