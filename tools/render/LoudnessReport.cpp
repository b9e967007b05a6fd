// olvar-render's loudness tables.
#include "LoudnessReport.h"

#include <cmath>

namespace olvar::render
{
namespace
{
// One decimal, as meters show; "-inf" for no level at all (silence).
juce::String levelText (double value)
{
    // This catches NaN as well as both infinities, so no reading without a finite level reaches
    // the number format.
    if (! std::isfinite (value))
        return "-inf";

    // Adding 0.0 turns a negative zero into a plain one: -0.04 rounds to -0.0, which would
    // otherwise print as "-0.0".
    return juce::String::formatted ("%.1f", std::round (value * 10.0) / 10.0 + 0.0);
}

// Between the shown values, so that the columns add up.
juce::String changeText (double before, double after)
{
    // Minus infinity less itself is NaN, so a change to or from silence has no number to show and
    // gets a dash.
    if (! std::isfinite (before) || ! std::isfinite (after))
        return "-";

    // Each side is rounded before subtracting. From -14.04 to -12.96 the table shows -14.0 and
    // -13.0, and the change is (-130) - (-140) = 10 tenths, "+1.0"; the raw difference of 1.08
    // would show "+1.1".
    const auto tenths = std::round (after * 10.0) - std::round (before * 10.0);
    return juce::String::formatted ("%+.1f", tenths / 10.0 + 0.0);
}
} // namespace

juce::String gainText (double gainDb)
{
    // As in levelText, the added 0.0 drops the sign of a negative zero, so -0.004 gives "+0.00"
    // rather than "-0.00".
    return juce::String::formatted ("%+.2f", std::round (gainDb * 100.0) / 100.0 + 0.0);
}

juce::String loudnessTable (const LoudnessReading& input, const LoudnessReading& output)
{
    constexpr int labelWidth = 22, valueWidth = 9;

    const auto row = [] (const juce::String& label, const juce::String& in, const juce::String& out, const juce::String& change)
    {
        return label.paddedRight (' ', labelWidth) + in.paddedLeft (' ', valueWidth) + out.paddedLeft (' ', valueWidth)
               + change.paddedLeft (' ', valueWidth) + "\n";
    };

    const auto levels = [&row] (const juce::String& label, double in, double out)
    {
        return row (label, levelText (in), levelText (out), changeText (in, out));
    };

    return row ("Loudness:", "Input", "Output", "Change")
           + levels ("  Integrated (LUFS)", input.integratedLufs, output.integratedLufs)
           + levels ("  Range (LU)", input.rangeLu, output.rangeLu)
           + levels ("  Sample peak (dBFS)", input.samplePeakDbfs, output.samplePeakDbfs)
           + levels ("  True peak (dBTP)", input.truePeakDbtp, output.truePeakDbtp);
}

juce::String summaryTable (const std::vector<SummaryRow>& rows, bool withLoudness)
{
    // Eight is the length of "Summary:". The 4 added to a name covers its two-space indent and a
    // gap of two, so "song.wav" makes the column 12 wide.
    int fileWidth = 8;
    for (const auto& row : rows)
        fileWidth = std::max (fileWidth, row.file.length() + 4);

    const auto headings = withLoudness ? juce::StringArray { "In (LUFS)", "Out (LUFS)", "Gain (dB)", "True peak out (dBTP)" }
                                       : juce::StringArray { "Result" };
    auto text = juce::String ("Summary:").paddedRight (' ', fileWidth);

    for (const auto& heading : headings)
        text << heading.paddedLeft (' ', heading.length() + 2);

    text << "\n";

    for (const auto& row : rows)
    {
        text << ("  " + row.file).paddedRight (' ', fileWidth);

        if (! row.rendered)
        {
            text << "  failed\n";
            continue;
        }

        const auto values = withLoudness ? juce::StringArray { levelText (row.input.integratedLufs), levelText (row.output.integratedLufs),
                                                               gainText (row.gainDb), levelText (row.output.truePeakDbtp) }
                                         : juce::StringArray { "rendered" };

        // The values must match the headings in number and order, since each is padded to the
        // width of the heading at its index.
        for (int i = 0; i < headings.size(); ++i)
            text << values[i].paddedLeft (' ', headings[i].length() + 2);

        text << "\n";
    }

    return text;
}

} // namespace olvar::render
