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
    Passes (HostedPlugin& pluginToUse, Source& sourceToRender, ProgressShare& progressToShare, bool measureLoudness)
        : plugin (pluginToUse), source (sourceToRender), progress (progressToShare), measure (measureLoudness) {}

    // Runs the whole source once through the plug-in. A null sink writes no audio and a null
    // inputMeter leaves the input unmeasured.
    Pass run (double gainDb, Sink* sink, LoudnessMeterThread* inputMeter)
    {
        // The index is fixed before the pass starts and copied into the callback. With two passes,
        // the second has index 1, and half of it moves the share to (1 + 0.5) / 2 = 75%.
        const auto pass = done++;
        // Decibels become a linear factor: 0 dB gives 1, -20 dB gives 0.1.
        return renderPass (plugin, source, { std::pow (10.0, gainDb / 20.0), sink, inputMeter, measure },
                           [this, pass] (double fraction) { progress.update (pass, fraction); });
    }

    bool measuresLoudness() const { return measure; }

private:
    HostedPlugin& plugin;
    Source& source;
    ProgressShare& progress;
    bool measure;
    // Passes started so far, which is also the index of the next one.
    int done = 0;
};

struct Rendered
{
    // A default reading when loudness is not measured.
    LoudnessReading input;
    Match match;
};

// Matching needs the output's loudness before anything is written: a first pass measures it.
Rendered renderAudio (Passes& passes, AudioOutput& audio, const RenderInput& in, bool matching)
{
    const auto& source = *in.source;
    std::optional<LoudnessMeterThread> inputMeter;

    if (passes.measuresLoudness())
        inputMeter.emplace (source.getNumChannels(), source.getSampleRate());

    // The input is metered in this pass only, as the later ones read the same source. When
    // matching, the null sink makes it a measuring pass.
    const auto first = passes.run (0.0, matching ? nullptr : &audio.startPass(), inputMeter.has_value() ? &*inputMeter : nullptr);
    const auto input = inputMeter.has_value() ? inputMeter->getReading() : LoudnessReading {};

    if (! matching)
        return { input, { first, 0.0 } };

    // Each call of the lambda starts the output again through startPass, so no audio of an earlier
    // pass remains in it.
    return { input, matchLoudness (input, first, in.name, audio.getWritten(),
                                   [&] (double gainDb) { return passes.run (gainDb, &audio.startPass(), nullptr); }) };
}

void noteDepthChange (const FileDetails& input, const FileDetails& written, const NoteFunction& note)
{
    // Both must agree: 32-bit integer and 32-bit float samples have equal bits but are different
    // formats.
    if (written.bits == input.bits && written.floatingPoint == input.floatingPoint)
        return;

    // Says "only" when just the sample type changed, as from 32-bit float to 32-bit integer, and
    // "deepest" when the bit depth did, as from 32 to 24.
    note ("note: the input's " + sampleText (input) + " samples are written as " + sampleText (written)
                             + " samples, the "
                             + (written.bits == input.bits ? "only " + juce::String (written.bits) + "-bit" : juce::String ("deepest"))
                             + " " + shortName (input.formatName) + " that can be written");
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream (bytes, false);

    if (! juce::PNGImageFormat().writeImageToStream (image, stream))
        fail ("cannot encode the plot as a PNG image");

    // Trims the block to the bytes written. The stream grows it ahead of need, and the return
    // value is taken before the stream's destructor would trim it.
    stream.flush();
    return bytes;
}

// Fills the temporary file only; renderOne commits it under its real name.
void writePlot (const PendingFile& plot, const juce::MemoryBlock& png)
{
    juce::FileOutputStream stream (plot.getTemporary());

    if (stream.failedToOpen() || ! stream.write (png.getData(), png.getSize()))
        fail ("cannot write the plot to " + plot.getTemporary().getFullPathName());

    // The stream buffers, so an error such as a full disk may show only after the flush. The
    // status is therefore read afterwards.
    stream.flush();

    if (stream.getStatus().failed())
        fail ("cannot write the plot: " + stream.getStatus().getErrorMessage());
}
} // namespace

std::shared_ptr<const ResponseCache::Entry> ResponseCache::get (double sampleRate, int channels, const std::function<Entry()>& make)
{
    // Settings and precision are not in the key, so one cache must serve only renders that share
    // them.
    const std::pair key (sampleRate, channels);

    {
        const std::scoped_lock locked (lock);

        if (const auto found = entries.find (key); found != entries.end())
            return found->second;
    }

    // Made unlocked: two renders may make the same entry at once; both make the same, the first is kept.
    auto made = std::make_shared<const Entry> (make());
    const std::scoped_lock locked (lock);
    return entries.emplace (key, std::move (made)).first->second;
}

// Nothing appears under a target name until the commits near the end; a failure before them leaves
// existing targets as they were.
Outcome renderOne (HostedPlugin& plugin, const Options& options, const juce::File& input, const Targets& targets,
                   ResponseCache& responses, ProgressShare& progress, const NoteFunction& note)
{
    const auto& host = plugin.getHost();
    const auto in = openRenderInput (input, options, note);
    // Must come before AudioOutput, whose temporary file needs the output's folder to exist.
    prepareTargets (options, targets, input);
    const auto sampleRate = in.source->getSampleRate();
    const auto channels = in.source->getNumChannels();

    // Rendered into a temporary file beside the output; a new pass starts it again.
    AudioOutput audio (targets.output, *in.format, in.details, in.metadata, sampleRate, channels);
    noteDepthChange (in.details, audio.getWritten(), note);

    Passes passes (plugin, *in.source, progress, options.measureLoudness);
    const auto rendered = renderAudio (passes, audio, in, options.matchLoudness);
    const auto& written = rendered.match.written;
    audio.finish();

    // The response at the same settings, rate, layout and precision.
    const auto measured = responses.get (sampleRate, channels, [&]
    {
        ResponseCache::Entry entry { MagnitudeResponse (measureImpulseResponse (plugin, sampleRate, channels), sampleRate), {} };

        // Drawn where a host draws, on the message thread: text is not drawn on several at once.
        if (options.drawPlot)
            entry.plot = encodePng (onMessageThread ([&] { return drawResponsePlot (entry.response, plotTitle (host, written.settingsText, sampleRate)); }));

        return entry;
    });
    // A reference into the cache entry, kept alive by measured.
    const auto& response = measured->response;
    std::optional<PendingFile> plot;

    // The image comes from the cache entry, so renders with the same rate and channel count write
    // the same bytes.
    if (targets.plot != juce::File())
    {
        plot.emplace (targets.plot);
        writePlot (*plot, measured->plot);
    }

    juce::String error;
    // Both files are complete before the first rename. If the audio's rename fails, the plot's is
    // not tried and its temporary file is deleted as the exception unwinds.
    if (! audio.commit (error) || (plot.has_value() && ! plot->commit (error)))
        fail (error);

    if (written.clippedSamples > 0)
        note ("warning: " + juce::String (written.clippedSamples) + " samples clipped at full scale in "
              + targets.output.getFileName());

    // The length is cast before dividing to keep fractions: 66150 samples at 44100 Hz are 1.5
    // seconds. Values not measured or matched are passed as nullopt, not as zeros that would read
    // as results.
    const RenderFacts facts { in.label, (double) in.source->getLength() / sampleRate, channels, sampleRate, in.details,
                              options.measureLoudness ? std::optional (rendered.input) : std::nullopt,
                              options.measureLoudness ? std::optional (written.output) : std::nullopt,
                              options.matchLoudness ? std::optional<double> (rendered.match.gainDb) : std::nullopt,
                              targets.output, targets.plot };
    // Without matching, the gain returned is 0 dB.
    return { written.settingsText, renderReport (host, facts, response), rendered.input, written.output, rendered.match.gainDb };
}

} // namespace olvar::render
