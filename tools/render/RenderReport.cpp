// olvar-render's report of one render and its plot's title.
#include "RenderReport.h"

#include "LoudnessReport.h"

#include <cmath>

namespace olvar::render
{
namespace
{
// Builds the text of one render's report and the title of its plot. renderReport starts with the
// line on what was rendered and the band gain table, then adds the loudness, gain and plot lines
// only for facts that are present. The title shares hertzText and precisionText with the report,
// so both word the rate and the precision alike.
juce::String hertzText (double frequency)
{
    // A whole number prints without decimals, 48000 as "48000", while 44100.5 prints as
    // "44100.50".
    return frequency == std::round (frequency) ? juce::String ((int64_t) frequency) : juce::String (frequency, 2);
}

juce::String precisionText (const Host& host)
{
    return juce::String (host.doublePrecision ? "double" : "single") + " precision";
}

juce::String renderedLine (const Host& host, const RenderFacts& facts)
{
    juce::String line;
    line << "Rendered: " << facts.label << ", " << juce::String (facts.seconds, 2) << " s, "
         << (facts.channels == 1 ? "mono" : "stereo") << ", " << hertzText (facts.sampleRate) << " Hz, "
         << describe (facts.details) << ", " << precisionText (host) << ", blocks of " << juce::String (host.blockSize) << "\n";
    return line;
}

// The response's exact gain at each band frequency up to half the sample rate.
juce::String bandGainTable (const MagnitudeResponse& response)
{
    juce::String table ("Gain at the band frequencies:\n");

    for (const auto frequency : bandFrequencies)
    {
        table << hertzText (frequency).paddedLeft (' ', 8) << " Hz  ";

        // Rounding comes before formatting so that adding 0.0 can turn a negative zero into a
        // positive one: -0.004 rounds to -0.0 and prints as "+0.00", not "-0.00".
        if (frequency <= response.getNyquist())
            table << juce::String::formatted ("%+7.2f dB\n", std::round (response.exactGainDbAt (frequency) * 100.0) / 100.0 + 0.0);
        else
            table << "    n/a (above half the sample rate)\n";
    }

    return table;
}
} // namespace

juce::String renderReport (const Host& host, const RenderFacts& facts, const MagnitudeResponse& response)
{
    auto report = renderedLine (host, facts) + bandGainTable (response);

    // The table compares the two readings, so one alone prints nothing.
    if (facts.input.has_value() && facts.output.has_value())
        report << loudnessTable (*facts.input, *facts.output);

    if (facts.gainDb.has_value())
        report << "Gain applied: " << gainText (*facts.gainDb) << " dB, matching the input's integrated loudness\n";

    report << "Audio: " << facts.audio.getFullPathName() << "\n";

    if (facts.plot != juce::File())
        report << "Plot:  " << facts.plot.getFullPathName() << "\n";

    return report;
}

juce::String plotTitle (const Host& host, const juce::String& settingsText, double sampleRate)
{
    return host.description.name + " response: " + settingsText + ", " + hertzText (sampleRate) + " Hz, " + precisionText (host);
}

} // namespace olvar::render
