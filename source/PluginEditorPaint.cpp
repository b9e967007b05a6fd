// The editor's painting: the background, the readout, the two bar graphs and the overload
// lamps, all from the editor's art; the controls draw themselves on top (CustomLookAndFeel).
#include "PluginEditor.h"

#include "EditorArt.h"

namespace art = olvar::art;

namespace
{
constexpr int meterX = 135, meterY = 402, meterWidth = 79, meterHeight = 60;
constexpr int readoutX = 100, readoutY = 22;
} // namespace

void OlvarAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    art::draw (g, art::background, { 0, 0, 350, 600 }, art::editorSized (art::background).getBounds());

    // The readout: the value truncated toward zero, right-aligned in four cells.
    char text[5] = {};
    std::snprintf (text, sizeof (text), "%d", (int) displayValue);
    const auto length = (int) std::strlen (text);
    const auto cellWidth = art::editorSized (art::digits).getWidth();
    auto x = (4 - length) * cellWidth + readoutX;

    for (int i = 0; i < length; ++i)
    {
        drawNum (g, x, readoutY, text[i]);
        x += text[i] == '.' ? art::editorSized (art::decimalPoint).getWidth() : cellWidth;
    }

    // Each bar graph fills from the bottom: level 0 lights one segment, level 3 all four. The
    // level is read afresh for each segment, as the audio thread may darken it meanwhile.
    const auto drawBarGraph = [&g] (const std::atomic<int>& level, const art::Piece (&segments)[4])
    {
        for (int segment = 0; segment < 4; ++segment)
            if (level.load (std::memory_order_relaxed) >= segment)
                art::draw (g, segments[segment], { meterX, meterY, meterWidth, meterHeight }, { 0, 0, meterWidth, meterHeight });
    };

    drawBarGraph (processorRef.lowLampLevel, art::lowSegments);
    drawBarGraph (processorRef.highLampLevel, art::highSegments);

    if (processorRef.overLampL.load (std::memory_order_relaxed) > 0) art::drawAt (g, art::overLamp, 56, 80);
    if (processorRef.overLampR.load (std::memory_order_relaxed) > 0) art::drawAt (g, art::overLamp, 276, 80);
}

void OlvarAudioProcessorEditor::drawNum (juce::Graphics& g, int x, int y, char c)
{
    if (c == '.')
    {
        art::drawAt (g, art::decimalPoint, x, y);
        return;
    }

    // '-' is the strip's last cell; any character that is not a digit shows cell 0.
    const auto strip = art::editorSized (art::digits);
    const auto cellHeight = strip.getHeight() / 11;
    const auto index = c == '-' ? 10 : (c >= '0' && c <= '9' ? c - '0' : 0);
    art::draw (g, art::digits, { x, y, strip.getWidth(), cellHeight }, { 0, cellHeight * index, strip.getWidth(), cellHeight });
}
