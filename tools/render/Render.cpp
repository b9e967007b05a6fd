// olvar-render's one render, start to finish.
#include "Render.h"

#include "Failure.h"
#include "LoudnessMatching.h"
#include "OutputNames.h"
#include "PendingFile.h"
#include "RenderPass.h"
#include "RenderReport.h"
#include "Response.h"
#include "Sink.h"
#include "Source.h"

#include <cmath>

namespace olvar::render
{
namespace
{
// The render's passes over its source, each with its part of the progress bar.
class Passes
{
public:
    Passes (const Host& hostToUse, Source& sourceToRender, const ProgressShare& progressToShare)
        : host (hostToUse), source (sourceToRender), progress (progressToShare) {}

    Pass run (double gainDb, Sink* sink, LoudnessMeter* inputMeter)
    {
        const auto pass = done++;
        return renderPass (host, source, std::pow (10.0, gainDb / 20.0), sink, inputMeter,
                           [this, pass] (double fraction) { progress.update (pass, fraction); });
    }

private:
    const Host& host;
    Source& source;
    const ProgressShare& progress;
    int done = 0;
};

struct Rendered
{
    LoudnessReading input;
    Match match;
};

// Matching needs the output's loudness before anything is written: a first pass measures it.
Rendered renderAudio (Passes& passes, AudioOutput& audio, const RenderInput& in, bool matching)
{
    const auto& source = *in.source;
    LoudnessMeter inputMeter (source.getNumChannels(), source.getSampleRate());
    const auto first = passes.run (0.0, matching ? nullptr : &audio.startPass(), &inputMeter);
    const auto input = inputMeter.getReading();

    if (! matching)
        return { input, { first, 0.0 } };

    return { input, matchLoudness (input, first, in.name, audio.getWritten(),
                                   [&] (double gainDb) { return passes.run (gainDb, &audio.startPass(), nullptr); }) };
}

void noteDepthChange (const FileDetails& input, const FileDetails& written, ProgressLine& progress)
{
    if (written.bits == input.bits && written.floatingPoint == input.floatingPoint)
        return;

    printNote (progress, "note: the input's " + sampleText (input) + " samples are written as " + sampleText (written)
                             + " samples, the "
                             + (written.bits == input.bits ? "only " + juce::String (written.bits) + "-bit" : juce::String ("deepest"))
                             + " " + shortName (input.formatName) + " that can be written");
}

void writePlot (const PendingFile& plot, const juce::Image& image)
{
    juce::FileOutputStream stream (plot.getTemporary());
    juce::PNGImageFormat png;

    if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
        fail ("cannot write the plot to " + plot.getTemporary().getFullPathName());

    stream.flush();

    if (stream.getStatus().failed())
        fail ("cannot write the plot: " + stream.getStatus().getErrorMessage());
}
} // namespace

Outcome renderOne (const Host& host, const Options& options, const juce::File& input, bool plotNamedWithFormat,
                   const ProgressShare& progress)
{
    const auto in = openRenderInput (input, options, [&progress] (const juce::String& text) { printNote (progress.line, text); });
    const auto targets = chooseTargets (options, input, plotNamedWithFormat);
    const auto sampleRate = in.source->getSampleRate();
    const auto channels = in.source->getNumChannels();

    // Rendered into a temporary file beside the output; a new pass starts it again.
    AudioOutput audio (targets.output, *in.format, in.details, in.metadata, sampleRate, channels);
    noteDepthChange (in.details, audio.getWritten(), progress.line);

    Passes passes (host, *in.source, progress);
    const auto rendered = renderAudio (passes, audio, in, options.matchLoudness);
    const auto& written = rendered.match.written;
    audio.finish();

    // The response at the same settings, rate, layout and precision.
    const MagnitudeResponse response (measureImpulseResponse (host, sampleRate, channels), sampleRate);
    PendingFile plot (targets.plot);
    writePlot (plot, drawResponsePlot (response, plotTitle (host, written.settingsText, sampleRate)));

    juce::String error;
    if (! audio.commit (error) || ! plot.commit (error))
        fail (error);

    if (written.clippedSamples > 0)
        printNote (progress.line, "warning: " + juce::String (written.clippedSamples) + " samples clipped at full scale in "
                                      + targets.output.getFileName());

    const RenderFacts facts { in.label, (double) in.source->getLength() / sampleRate, channels, sampleRate, in.details,
                              rendered.input, written.output,
                              options.matchLoudness ? std::optional<double> (rendered.match.gainDb) : std::nullopt,
                              targets.output, targets.plot };
    return { written.settingsText, renderReport (host, facts, response), rendered.input, written.output, rendered.match.gainDb };
}

} // namespace olvar::render
