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
#include <optional>

namespace olvar::render
{
namespace
{
// The render's passes over its source, each with its part of the progress bar.
class Passes
{
public:
    Passes (const Host& hostToUse, Source& sourceToRender, ProgressShare& progressToShare, bool measureLoudness)
        : host (hostToUse), source (sourceToRender), progress (progressToShare), measure (measureLoudness) {}

    Pass run (double gainDb, Sink* sink, LoudnessMeter* inputMeter)
    {
        const auto pass = done++;
        return renderPass (host, source, { std::pow (10.0, gainDb / 20.0), sink, inputMeter, measure },
                           [this, pass] (double fraction) { progress.update (pass, fraction); });
    }

    bool measuresLoudness() const { return measure; }

private:
    const Host& host;
    Source& source;
    ProgressShare& progress;
    bool measure;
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
    std::optional<LoudnessMeter> inputMeter;

    if (passes.measuresLoudness())
        inputMeter.emplace (source.getNumChannels(), source.getSampleRate());

    const auto first = passes.run (0.0, matching ? nullptr : &audio.startPass(), inputMeter.has_value() ? &*inputMeter : nullptr);
    const auto input = inputMeter.has_value() ? inputMeter->getReading() : LoudnessReading {};

    if (! matching)
        return { input, { first, 0.0 } };

    return { input, matchLoudness (input, first, in.name, audio.getWritten(),
                                   [&] (double gainDb) { return passes.run (gainDb, &audio.startPass(), nullptr); }) };
}

void noteDepthChange (const FileDetails& input, const FileDetails& written, const NoteFunction& note)
{
    if (written.bits == input.bits && written.floatingPoint == input.floatingPoint)
        return;

    note ("note: the input's " + sampleText (input) + " samples are written as " + sampleText (written)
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

Outcome renderOne (const Host& host, const Options& options, const juce::File& input, const Targets& targets,
                   ProgressShare& progress, const NoteFunction& note)
{
    const auto in = openRenderInput (input, options, note);
    prepareTargets (options, targets, input);
    const auto sampleRate = in.source->getSampleRate();
    const auto channels = in.source->getNumChannels();

    // Rendered into a temporary file beside the output; a new pass starts it again.
    AudioOutput audio (targets.output, *in.format, in.details, in.metadata, sampleRate, channels);
    noteDepthChange (in.details, audio.getWritten(), note);

    Passes passes (host, *in.source, progress, options.measureLoudness);
    const auto rendered = renderAudio (passes, audio, in, options.matchLoudness);
    const auto& written = rendered.match.written;
    audio.finish();

    // The response at the same settings, rate, layout and precision.
    const MagnitudeResponse response (measureImpulseResponse (host, sampleRate, channels), sampleRate);
    std::optional<PendingFile> plot;

    if (targets.plot != juce::File())
    {
        // Drawn where a host draws, on the message thread: text is not drawn on several at once.
        plot.emplace (targets.plot);
        writePlot (*plot, onMessageThread ([&] { return drawResponsePlot (response, plotTitle (host, written.settingsText, sampleRate)); }));
    }

    juce::String error;
    if (! audio.commit (error) || (plot.has_value() && ! plot->commit (error)))
        fail (error);

    if (written.clippedSamples > 0)
        note ("warning: " + juce::String (written.clippedSamples) + " samples clipped at full scale in "
              + targets.output.getFileName());

    const RenderFacts facts { in.label, (double) in.source->getLength() / sampleRate, channels, sampleRate, in.details,
                              options.measureLoudness ? std::optional (rendered.input) : std::nullopt,
                              options.measureLoudness ? std::optional (written.output) : std::nullopt,
                              options.matchLoudness ? std::optional<double> (rendered.match.gainDb) : std::nullopt,
                              targets.output, targets.plot };
    return { written.settingsText, renderReport (host, facts, response), rendered.input, written.output, rendered.match.gainDb };
}

} // namespace olvar::render
