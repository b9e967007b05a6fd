/*
 * Builds a table row and, where the entry can run, a timed loop for each combination of processor,
 * precision, block size and control mode, then times the loops together. runAllEntries keeps rows
 * and loops in parallel vectors, so index i names both, and a null loop marks a row that stays
 * unmeasured. Plug-in processors go through processorLoop, which wraps processBlock; the floor and
 * JUCE's IIR cascade take the channel pointers directly. A loop owns its processor through a
 * shared pointer, so the processor lives until the loops are released at the end of runAllEntries.
 */
#include "Entries.h"

#include "CDSP.h"
#include "Floor.h"
#include "Hosting.h"
#include "PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <ostream>

namespace olvarbench
{
namespace
{
// A step of 0.001 from boostAmount. By the gain formulas above peers() it moves the shelf by 16 *
// 0.001 = 0.016 dB, so the value is new in each block while the sound hardly changes.
constexpr float mainAlternate = 0.751f; // the other value when the main amount moves every block

const char* precisionName (bool isDouble) { return isDouble ? "double" : "single"; }
const char* controlsName (bool changing) { return changing ? "main changes every block" : "steady"; }

// The coefficients Olvar's engine designs at these settings, for the floor and JUCE's cascade.
void olvarCoefficients (SectionCoefficients (&out)[CDSP::numBands])
{
    CDSP engine;
    double l = 0.0, r = 0.0;
    // One silent frame makes the fresh engine work out its coefficients for these settings, so the
    // call has to come before the copy below. The outputs l and r are discarded.
    engine.DoProcess (0.0, 0.0, &l, &r, sampleRate, boostAmount, balance, false, false);

    for (int s = 0; s < CDSP::numBands; ++s)
        out[s] = { engine.b0[0][s], engine.b1[0][s], engine.b2[0][s], engine.a1[0][s], engine.a2[0][s] };
}

// Times processBlock on a prepared processor, which the loop keeps alive.
template <typename Sample>
std::unique_ptr<TimedLoop> processorLoop (std::shared_ptr<juce::AudioProcessor> processor, int blockSize,
                                          const EntryOptions& options, TestSignal signal,
                                          std::function<void (long)> beforeBlock)
{
    // The audio and MIDI buffers live in the closure and are reused from block to block, which is
    // why the lambda is mutable. setDataToReferTo only points the buffer at the loop's own
    // channels, so processBlock works in place and no samples are copied.
    return makeBlockLoop<Sample> (blockSize, options.timing.framesPerRun, signal,
        [processor, beforeBlock, buffer = juce::AudioBuffer<Sample>(), midi = juce::MidiBuffer()]
        (Sample* left, Sample* right, int n, long block) mutable
        {
            // An empty std::function tests false, so the peers, which pass {}, skip this call. For
            // Olvar the parameter changes ahead of the processBlock it should affect.
            if (beforeBlock)
                beforeBlock (block);

            Sample* channels[] = { left, right };
            buffer.setDataToReferTo (channels, 2, n);
            processor->processBlock (buffer, midi);
        });
}

// Fills in the labels only; measured stays false until the timing is done. referenceFor in
// Main.cpp finds its reference row by these exact texts, so a changed label here must be changed
// there too.
Row olvarRow (const char* path, bool isDouble, int blockSize, bool changing)
{
    Row row;
    row.entry = "Olvar processBlock";
    row.path = path;
    row.precision = precisionName (isDouble);
    row.blockSize = blockSize;
    row.controls = controlsName (changing);
    row.note = "main 0.75, balance 0.5: five bands";
    return row;
}

// Prepares the processor before touching its parameters. On failure it writes the reason to
// row.note and returns null, so the caller may move the row away only after this call.
std::unique_ptr<TimedLoop> olvarLoop (std::shared_ptr<juce::AudioProcessor> processor, Row& row, const EntryOptions& options,
                                      bool isDouble, bool changing, TestSignal signal = TestSignal::music)
{
    prepareStereo (*processor, row.blockSize, isDouble);
    const OlvarControls controls (*processor);

    if (! controls.valid())
    {
        row.note = "parameters Enable, Level, Pitch not found";
        return nullptr;
    }

    controls.set (boostAmount);
    // The lambda copies controls, which holds raw parameter pointers. They stay valid because the
    // closure that runs this callback also holds the processor.
    auto beforeBlock = [controls, changing] (long block)
    {
        // Even block numbers get 0.75 and odd ones 0.751, so block 2 gets 0.75, block 3 gets 0.751
        // and block 4 gets 0.75 again.
        if (changing)
            controls.main->setValue ((block & 1) != 0 ? mainAlternate : boostAmount);
    };

    // The sample type has to match the precision given to prepareStereo above, so isDouble decides
    // both.
    return isDouble ? processorLoop<double> (std::move (processor), row.blockSize, options, signal, beforeBlock)
                    : processorLoop<float> (std::move (processor), row.blockSize, options, signal, beforeBlock);
}

// loadPeer has already prepared the instance in single precision and applied its settings, hence
// the float loop without a callback. If it fails, the reason is in row.note.
std::unique_ptr<TimedLoop> peerLoop (juce::LV2PluginFormat& format, const Peer& peer, Row& row, const EntryOptions& options,
                                     std::ostream& log)
{
    std::shared_ptr<juce::AudioPluginInstance> instance = loadPeer (format, peer, row.blockSize, row.note);

    if (instance == nullptr)
        return nullptr;

    // What the plug-in reports back, so a setting it refused shows in the log.
    if (row.blockSize == options.blockSizes.front())
    {
        // The settings do not depend on the block size, so they are logged for the first size
        // only: with 32 and 512, during the 32 pass.
        log << "  " << peer.entry << " settings as reported:";

        for (const auto& setting : peer.settings)
            if (auto* parameter = findParameter (*instance, setting.port))
                log << " " << setting.port << "=" << parameter->getText (parameter->getValue(), 32);

        log << "\n";
    }

    return processorLoop<float> (std::move (instance), row.blockSize, options, TestSignal::music, {});
}

//==============================================================================
// JUCE's own IIR filters with Olvar's coefficients: one filter per channel and band, each
// band run over the whole block before the next.
class JuceIirCascade
{
public:
    explicit JuceIirCascade (const SectionCoefficients (&c)[CDSP::numBands])
    {
        for (int s = 0; s < CDSP::numBands; ++s)
        {
            // The 1.0 is a0. Coefficients objects are reference counted, so the left and right
            // filters of a band share this one, and it is freed with the last filter that holds
            // it.
            auto coefficients = new juce::dsp::IIR::Coefficients<double> (c[s].b0, c[s].b1, c[s].b2, 1.0, c[s].a1, c[s].a2);

            for (auto& channel : filters)
                channel[s].coefficients = coefficients;
        }

        // Each filter handles a single channel, hence the 1. The coefficients are assigned first,
        // so that the reset within prepare fits the state to second-order filters.
        juce::dsp::ProcessSpec processSpec { sampleRate, 512, 1 };

        for (auto& channel : filters)
            for (auto& filter : channel)
                filter.prepare (processSpec);
    }

    void process (double* left, double* right, int n)
    {
        double* channels[] = { left, right };

        for (int c = 0; c < 2; ++c)
        {
            // channels + c with a channel count of 1 gives a view of just the left or the right
            // array. The context replaces its input, so each band reads what the band before it
            // wrote.
            juce::dsp::AudioBlock<double> block (channels + c, 1, (size_t) n);
            juce::dsp::ProcessContextReplacing<double> context (block);

            for (auto& filter : filters[c])
                filter.process (context);
        }
    }

private:
    // Indexed by channel, then band. The filters keep their state between process calls, so
    // consecutive blocks form one continuous signal.
    juce::dsp::IIR::Filter<double> filters[2][CDSP::numBands];
};
} // namespace

std::vector<Row> runAllEntries (const EntryOptions& options, std::ostream& log)
{
    // The formats outlive the instances they load.
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;

    std::vector<Row> rows;
    // Declared after the formats, so it is destroyed before them and the hosted instances go
    // first.
    std::vector<std::unique_ptr<TimedLoop>> loops; // one per row; none where the entry cannot run
    SectionCoefficients coefficients[CDSP::numBands];
    olvarCoefficients (coefficients);

    // Pushes to both vectors even when the loop is null, which keeps their indices aligned. Where
    // making the loop writes row.note, callers make it in a statement of its own: within one call
    // the row could be moved away before the note is written.
    const auto add = [&] (Row row, std::unique_ptr<TimedLoop> loop)
    {
        if (loop == nullptr)
            log << "  " << row.entry << ", " << row.path << ", " << row.precision << ", block " << row.blockSize
                << ": not measured\n";

        rows.push_back (std::move (row));
        loops.push_back (std::move (loop));
    };

    // Olvar in process.
    for (const auto isDouble : { true, false })
        for (const auto blockSize : options.blockSizes)
            for (const auto changing : { false, true })
            {
                // With the default block sizes this gives 2 * 2 * 2 = 8 rows. The double ones are
                // the references for the ratio column.
                auto row = olvarRow ("in process", isDouble, blockSize, changing);
                auto loop = olvarLoop (std::make_shared<OlvarAudioProcessor>(), row, options, isDouble, changing);
                add (std::move (row), std::move (loop));
            }

    // Olvar in process on an impulse dying away into near-silence: tails through the flush level,
    // in blocks that are never silent, against the steady rows above.
    for (const auto isDouble : { true, false })
        for (const auto blockSize : options.blockSizes)
        {
            auto row = olvarRow ("in process", isDouble, blockSize, false);
            // The different name keeps these rows from being picked as a reference. Their controls
            // still read steady, so they are compared with the steady double row of the same block
            // size.
            row.entry = "Olvar, impulse into quiet";
            row.note = "main 0.75: an impulse each run, then noise at -150 dBFS (never a silent block)";
            auto loop = olvarLoop (std::make_shared<OlvarAudioProcessor>(), row, options, isDouble, false,
                                   TestSignal::impulseIntoNearSilence);
            add (std::move (row), std::move (loop));
        }

    // Olvar through its VST3 bundle, loaded as a JUCE host loads it.
    for (const auto isDouble : { true, false })
        for (const auto blockSize : options.blockSizes)
            for (const auto changing : { false, true })
            {
                auto row = olvarRow ("VST3", isDouble, blockSize, changing);
                std::unique_ptr<TimedLoop> loop;
                juce::String error;

                if (std::shared_ptr<juce::AudioPluginInstance> instance = loadPlugin (vst3, options.vst3Bundle, blockSize, error))
                {
                    // Asked before olvarLoop, which would switch the instance to double precision.
                    // The row stays in the table with this reason and no loop.
                    if (isDouble && ! instance->supportsDoublePrecisionProcessing())
                        row.note = "the bundle does not offer double precision";
                    else
                        loop = olvarLoop (std::move (instance), row, options, isDouble, changing);
                }
                else
                {
                    row.note = "cannot load " + options.vst3Bundle + ": " + error.toStdString();
                }

                add (std::move (row), std::move (loop));
            }

    // The floor and JUCE's cascade, both with Olvar's coefficients.
    const auto addCascade = [&] (auto makeCascade, const char* entry, const char* note)
    {
        for (const auto blockSize : options.blockSizes)
        {
            Row row;
            row.entry = entry;
            row.path = "in process";
            row.precision = "double";
            row.blockSize = blockSize;
            row.controls = "steady";
            row.note = note;
            // makeCascade runs once per row, so each block size starts from cleared filter state.
            // The closure is not mutable but holds a pointer, so process can still advance that
            // state.
            add (std::move (row), makeBlockLoop<double> (blockSize, options.timing.framesPerRun, TestSignal::music,
                                                          [cascade = makeCascade()] (double* l, double* r, int n, long)
                                                          {
                                                              cascade->process (l, r, n);
                                                          }));
        }
    };

    // The FloorCascade constructor takes an array of exactly five sections, so a different
    // CDSP::numBands stops the build here.
    addCascade ([&] { return std::make_shared<FloorCascade> (coefficients); }, "floor: TDF-II cascade",
                "same 5 sections and coefficients; both channels in one SSE2 register; no cleaning");
    addCascade ([&] { return std::make_shared<JuceIirCascade> (coefficients); }, "JUCE dsp::IIR::Filter cascade",
                "same 5 sections and coefficients; one filter per channel and band");

    // Peers.
    for (const auto& peer : peers (boostAmount))
        for (const auto blockSize : options.blockSizes)
        {
            Row row;
            row.entry = peer.entry;
            row.path = "LV2";
            row.precision = "single";
            row.blockSize = blockSize;
            row.controls = "steady";
            auto loop = peerLoop (lv2, peer, row, options, log);
            add (std::move (row), std::move (loop));
        }

    // Packs the loops that exist and remembers their rows. If loop 2 of 0 to 3 is null, rowOfLoop
    // holds 0, 1, 3, and the third measured loop belongs to row 3.
    std::vector<TimedLoop*> measured;
    std::vector<size_t> rowOfLoop;

    for (size_t i = 0; i < loops.size(); ++i)
    {
        if (loops[i] != nullptr)
        {
            measured.push_back (loops[i].get());
            rowOfLoop.push_back (i);
        }
    }

    log << "  timing " << measured.size() << " entries in " << options.timing.warmUpRounds << " warm-up and "
        << options.timing.rounds << " timed rounds, each entry once per round in a shuffled order\n";
    log.flush();

    auto perRound = timeInRounds (measured, options.timing);

    for (size_t i = 0; i < measured.size(); ++i)
    {
        // perRound follows the order of measured, so rowOfLoop leads back to the row. Rows without
        // a loop are not visited and keep measured = false.
        auto& row = rows[rowOfLoop[i]];
        row.nsPerRound = std::move (perRound[i]);
        row.measured = true;
    }

    return rows;
}
} // namespace olvarbench
