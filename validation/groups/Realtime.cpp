// olvar-validate's realtime group: first the probe's own check, then no heap allocation, no
// lock and no system call inside the processor's own processBlock, called directly. Then the
// shipped VST3 through our own host on the SDK's interfaces (Vst3SdkHost.h), as a real host
// runs it: set up on the message thread, processed on an audio thread with a probe around each
// process call alone. No heap allocation and no system call may happen there, at either
// precision, in blocks of 32 and 512, stereo and mono, with the parameters changed on every
// block or on some, the bypass switched, bad numbers then digital silence (flagged as such) at
// the input, zero-length calls, and the editor open or opened and closed again and again on the
// message thread meanwhile. Locks there are counted and printed, not failed.
#include "Groups.h"
#include "Hosting.h"
#include "PluginProcessor.h"
#include "ProbeSelfTest.h"
#include "Random.h"
#include "RealtimeCases.h"
#include "RealtimeProbe.h"
#include "RealtimeTally.h"
#include "Runner.h"
#include "Signals.h"

#if OLVAR_VALIDATE_VST3_SDK_HOST
 #include "Vst3SdkHost.h"
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace olvar::validate
{
namespace
{
struct Counts
{
    size_t allocations = 0, locks = 0, systemCalls = 0;
};

// The heap allocations, lock calls and system calls of 39 process calls (the first is left
// out), with parameter changes between blocks as the host's automation makes them.
template <typename Sample>
Counts probeProcessBlock (juce::AudioProcessor& processor, int channels, int blockSize)
{
    juce::AudioBuffer<Sample> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    const auto input = makeSignal<Sample> (Signal::badNumbers, 48000.0, blockSize * 40);
    Counts counts;
    const auto params = ownParameters (processor);

    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, 0, input[(size_t) c].data() + block * blockSize, blockSize);

        params[(size_t) (block % 3)]->setValueNotifyingHost (block % 3 == 0 ? (block % 6 == 0 ? 1.0f : 0.0f) : randomParameterValue());

        {
            const ScopedRealtimeProbe probe;
            processor.processBlock (buffer, midi);

            if (block > 0) // the host's first call may set itself up
            {
                counts.allocations += probe.getAllocations();
                counts.locks += probe.getLocks();
                counts.systemCalls += probe.getSystemCalls();
            }
        }
    }

    return counts;
}

Counts probeAtPrecision (juce::AudioProcessor& processor, int channels, bool doublePrecision)
{
    return doublePrecision ? probeProcessBlock<double> (processor, channels, 256)
                           : probeProcessBlock<float> (processor, channels, 256);
}

void checkInProcess (int channels, bool doublePrecision, const std::string& suffix)
{
    Case test ("in-process-processBlock/" + suffix);
    OlvarAudioProcessor processor;
    setLayout (processor, channels);
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    const auto counts = probeAtPrecision (processor, channels, doublePrecision);
    test.check (counts.allocations == 0, describe (counts.allocations, " heap allocations inside processBlock"));
    test.check (counts.locks == 0, describe (counts.locks, " locks taken inside processBlock"));
    test.check (counts.systemCalls == 0, describe (counts.systemCalls, " system calls made inside processBlock"));
}

#if OLVAR_VALIDATE_VST3_SDK_HOST
constexpr double rate = 48000.0;
constexpr int zeroLengthEvery = 16;

struct Variation
{
    bool doublePrecision;
    int frames;
    Changes changes;
    int channels = 2;
    bool editorOpen = false;

    std::string name() const
    {
        return describe (doublePrecision ? "double/" : "float/", frames, "/", changesName (changes),
                         channels == 1 ? "/mono" : "", editorOpen ? "/editor-open" : "");
    }
};

struct PluginParameters
{
    ParamID enable, level, pitch, bypass;

    explicit PluginParameters (const Vst3Instance& instance)
        : enable (instance.findParameter ("Enable")),
          level (instance.findParameter ("Level")),
          pitch (instance.findParameter ("Pitch")),
          bypass (instance.findBypassParameter())
    {
    }

    bool complete() const
    {
        for (const auto id : { enable, level, pitch, bypass })
            if (id == Steinberg::Vst::kNoParamId)
                return false;

        return true;
    }
};

struct PlannedChange
{
    ParamID id;
    double value;
    int offset;
};

// What the host does for one block, decided on the message thread beforehand: the changes it
// queues, and whether a zero-length call comes first (with the audio buses, or without them as a
// parameter flush that carries a change of its own).
struct BlockPlan
{
    enum class ZeroLength { none, withBuses, flush };

    std::vector<PlannedChange> changes;
    ZeroLength zeroLength = ZeroLength::none;
    PlannedChange flushChange {};
};

// Enable stays on but for one change in eight; Level and Pitch anywhere in their range.
PlannedChange randomChange (const PluginParameters& ids, ParamID id, int frames)
{
    const auto value = id == ids.enable ? (uniformInt (0, 7) == 0 ? 0.0 : 1.0) : (double) randomParameterValue();
    return { id, value, uniformInt (0, frames - 1) };
}

std::vector<BlockPlan> planBlocks (const PluginParameters& ids, Changes changes, int frames, int blocks, bool zeroLengthCalls)
{
    std::vector<BlockPlan> plan ((size_t) blocks);
    bool bypassed = false;
    int dwell = 0, zeroLengthMade = 0;

    for (int block = 0; block < blocks; ++block)
    {
        auto& next = plan[(size_t) block];

        if (changes == Changes::everyCall)
        {
            // Level twice in the block: a queue of more than one point.
            next.changes = { randomChange (ids, ids.enable, frames), { ids.level, randomParameterValue(), 0 },
                             randomChange (ids, ids.level, frames), randomChange (ids, ids.pitch, frames) };
        }
        else if (block % 8 == 0)
        {
            const ParamID some[] = { ids.enable, ids.level, ids.pitch };
            next.changes = { randomChange (ids, some[uniformInt (0, 2)], frames) };
        }

        if (changes == Changes::bypassSwitched && --dwell <= 0)
        {
            bypassed = ! bypassed;
            next.changes.push_back ({ ids.bypass, bypassed ? 1.0 : 0.0, 0 });
            dwell = uniformInt (1, 6);
        }

        if (zeroLengthCalls && block % zeroLengthEvery == 0)
        {
            next.zeroLength = zeroLengthMade++ % 2 == 0 ? BlockPlan::ZeroLength::withBuses : BlockPlan::ZeroLength::flush;
            next.flushChange = { ids.level, randomParameterValue(), 0 };
        }
    }

    return plan;
}

// How the audio thread plays a plan: once, or round and round until `stop` is set; as fast as
// it can, or at the pace of real time.
struct Playback
{
    int frames;
    int channels;
    bool realTimePace;
    const std::atomic<bool>* stop = nullptr;
    std::atomic<size_t>* blocksDone = nullptr;
};

// What the audio thread saw: the probes' tally and the calls that did not return kResultOk.
struct AudioThreadResult
{
    RealtimeTally tally;
    size_t refusedCalls = 0;
};

void probeProcessCall (Vst3Instance& instance, int numSamples, Steinberg::uint64 silence, bool withAudioBuses,
                       AudioThreadResult& result)
{
    instance.prepareCall (numSamples, silence, withAudioBuses);
    Steinberg::tresult answer = Steinberg::kResultOk;

    {
        const ScopedRealtimeProbe probe;
        answer = instance.process();
        result.tally.add (probe, (size_t) numSamples);
    }

    instance.finishCall();

    if (answer != Steinberg::kResultOk)
        ++result.refusedCalls;
}

// Copies the next block into the host's input buffers; a channel that is all zeros is flagged
// silent, as hosts do.
template <typename Sample>
Steinberg::uint64 fillInput (Vst3Instance& instance, const std::vector<std::vector<Sample>>& input, size_t position,
                             const Playback& playback)
{
    Steinberg::uint64 silence = 0;

    for (int c = 0; c < playback.channels; ++c)
    {
        auto* to = instance.getInput<Sample> (c);
        std::copy_n (input[(size_t) c].begin() + (std::ptrdiff_t) position, playback.frames, to);

        if (std::all_of (to, to + playback.frames, [] (Sample sample) { return sample == Sample(); }))
            silence |= Steinberg::uint64 { 1 } << c;
    }

    return silence;
}

// The audio thread's loop: setProcessing (true), the plan's calls, setProcessing (false).
template <typename Sample>
void play (Vst3Instance& instance, const std::vector<std::vector<Sample>>& input, const std::vector<BlockPlan>& plan,
           const Playback& playback, AudioThreadResult& result)
{
    using Clock = std::chrono::steady_clock;
    const auto blockDuration = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (playback.frames / rate));
    const auto inputBlocks = input[0].size() / (size_t) playback.frames;
    const auto start = Clock::now();
    instance.setProcessing (true);

    for (size_t block = 0; playback.stop != nullptr ? ! playback.stop->load() : block < plan.size(); ++block)
    {
        const auto& next = plan[block % plan.size()];
        const auto silence = fillInput (instance, input, (block % inputBlocks) * (size_t) playback.frames, playback);

        if (next.zeroLength != BlockPlan::ZeroLength::none)
        {
            const auto flush = next.zeroLength == BlockPlan::ZeroLength::flush;

            if (flush)
                instance.queueParameterChange (next.flushChange.id, next.flushChange.value, next.flushChange.offset);

            probeProcessCall (instance, 0, silence, ! flush, result);
        }

        for (const auto& change : next.changes)
            instance.queueParameterChange (change.id, change.value, change.offset);

        probeProcessCall (instance, playback.frames, silence, true, result);

        if (playback.blocksDone != nullptr)
            ++*playback.blocksDone;

        if (playback.realTimePace)
            std::this_thread::sleep_until (start + blockDuration * (Clock::rep) (block + 1));
    }

    instance.setProcessing (false);
}

// Plays the plan on an audio thread of its own while this (message) thread serves the editor's
// run loop, when there is an editor, until the audio thread is done.
template <typename Sample>
AudioThreadResult playOnAudioThread (Vst3Instance& instance, const std::vector<BlockPlan>& plan, const Playback& playback,
                                     Vst3EditorWindow* editor)
{
    const auto input = realtimeInput<Sample> (rate, playback.frames * (int) plan.size());
    AudioThreadResult result;
    std::atomic<bool> done { false };

    std::thread audio ([&]
    {
        play (instance, input, plan, playback, result);
        done = true;
    });

    while (editor != nullptr && ! done)
        editor->pump (10);

    audio.join();
    return result;
}

struct EditorCheck
{
    Case& test;

    std::unique_ptr<Vst3EditorWindow> open (Vst3Instance& instance, const std::string& when)
    {
        std::string error;
        auto editor = Vst3EditorWindow::open (instance, error);

        if (! test.check (editor != nullptr, describe (when, "the editor did not open: ", error)))
            return nullptr;

        test.check (editor->getWidth() > 0 && editor->getHeight() > 0,
                    describe (when, "the editor has no size (", editor->getWidth(), "x", editor->getHeight(), ")"));
        // JUCE's Linux editor hands its event loop's descriptors to the host's run loop, which
        // makes this thread its message thread.
        test.check (editor->getNumRegistrations() > 0, describe (when, "the editor registered nothing with the host's run loop"));

        return editor;
    }

    void close (Vst3EditorWindow& editor, const std::string& when)
    {
        const auto left = editor.close();
        test.check (left == 0, describe (when, "the closed editor left ", left, " descriptors or timers in the host's run loop"));
    }
};

// A new instance set up for the variation, or null after failing the case.
std::unique_ptr<Vst3Instance> startInstance (const Vst3Module& module, Case& test, int channels, bool doublePrecision, int frames)
{
    std::string error;
    auto instance = Vst3Instance::create (module, error);

    if (! test.check (instance != nullptr, "the plug-in did not load: " + error))
        return nullptr;

    if (! test.check (PluginParameters (*instance).complete(), "the controller lacks Enable, Level, Pitch or the bypass parameter"))
        return nullptr;

    if (! test.check (instance->start (channels, doublePrecision, frames, rate, error), error))
        return nullptr;

    return instance;
}

void checkVariation (const Vst3Module& module, const Variation& variation, int blocks)
{
    Case test ("vst3/" + variation.name());
    auto instance = startInstance (module, test, variation.channels, variation.doublePrecision, variation.frames);

    if (instance == nullptr)
        return;

    const auto plan = planBlocks (PluginParameters (*instance), variation.changes, variation.frames, blocks, true);
    EditorCheck editors { test };
    std::unique_ptr<Vst3EditorWindow> editor;

    if (variation.editorOpen && (editor = editors.open (*instance, "")) == nullptr)
        return;

    // With the editor open, at the pace of real time so that the two threads overlap throughout.
    const Playback playback { variation.frames, variation.channels, variation.editorOpen, nullptr, nullptr };
    const auto result = variation.doublePrecision ? playOnAudioThread<double> (*instance, plan, playback, editor.get())
                                                  : playOnAudioThread<float> (*instance, plan, playback, editor.get());

    if (editor != nullptr)
    {
        test.check (editor->getNumCallbacks() > 0, "the host's run loop never called the editor's handlers");
        editors.close (*editor, "");
    }

    instance->stop();
    std::cout << "  vst3 " << variation.name() << ": " << result.tally.summary() << "\n";
    test.check (result.refusedCalls == 0, describe (result.refusedCalls, " process calls did not return kResultOk"));
    result.tally.check (test, describe (result.tally.getCalls(), " process calls"), false);
}

// The message thread opens and closes the editor again and again while the audio thread plays
// 32-frame blocks at the pace of real time with all three parameters changed on every block.
void checkEditorChurn (const Vst3Module& module, int rounds)
{
    Case test ("vst3/editor-churn");
    constexpr int frames = 32;
    auto instance = startInstance (module, test, 2, false, frames);

    if (instance == nullptr)
        return;

    const PluginParameters parameters (*instance);
    const auto plan = planBlocks (parameters, Changes::everyCall, frames, 512, false);
    const auto input = realtimeInput<float> (rate, frames * (int) plan.size());
    std::atomic<bool> stop { false };
    std::atomic<size_t> blocksDone { 0 };
    const Playback playback { frames, 2, true, &stop, &blocksDone };
    AudioThreadResult result;
    std::thread audio ([&] { play (*instance, input, plan, playback, result); });
    EditorCheck editors { test };
    int opened = 0;
    // Bounds how long the message thread held a listener lock for the host's changes.
    std::chrono::steady_clock::duration longestHostEdit {};

    for (int round = 0; round < rounds; ++round)
    {
        const auto when = describe ("round ", round, ": ");
        auto editor = editors.open (*instance, when);

        if (editor == nullptr)
            break;

        ++opened;

        // Meanwhile the host moves the controls from its own side as well (its generic panel, a
        // recorded touch), through the edit controller on this thread: the path that holds a
        // parameter's listener lock, which the audio thread takes when it applies a change.
        for (int step = 0; step < 3 + round % 3; ++step)
        {
            for (const auto id : { parameters.enable, parameters.level, parameters.pitch })
            {
                const auto start = std::chrono::steady_clock::now();
                instance->getController().setParamNormalized (id, randomParameterValue());
                longestHostEdit = std::max (longestHostEdit, std::chrono::steady_clock::now() - start);
            }

            editor->pump (10);
        }

        editors.close (*editor, when);
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    const auto blocksBefore = blocksDone.load();
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    test.check (blocksDone.load() > blocksBefore, "the audio thread stopped while the editor came and went");
    stop = true;
    audio.join();
    instance->stop();

    std::cout << "  vst3 editor-churn (" << opened << " editors opened and closed, the host moving the controls): "
              << result.tally.summary() << "; the host's changes took at most "
              << std::chrono::duration_cast<std::chrono::microseconds> (longestHostEdit).count() << " us each\n";
    test.check (result.refusedCalls == 0, describe (result.refusedCalls, " process calls did not return kResultOk"));
    result.tally.check (test, describe (result.tally.getCalls(), " process calls"), false);
}

void checkThroughSdkHost (const Options& options)
{
    std::string error;
    const auto module = Vst3Module::load (options.plugin, error);

    if (Case test ("vst3/module"); ! test.check (module != nullptr, error))
        return;

    // Another instance open throughout, as in a session: the plug-in's shared resources (its
    // message thread among them) are not started anew for every case, which halves the time.
    const auto resident = Vst3Instance::create (*module, error);
    const auto blocks = options.quick ? 160 : 400;
    std::vector<Variation> variations;

    for (const auto doublePrecision : { false, true })
        for (const auto frames : { 32, 512 })
            for (const auto changes : { Changes::everyCall, Changes::someCalls, Changes::bypassSwitched })
                variations.push_back ({ doublePrecision, frames, changes, 2, false });

    variations.push_back ({ false, 32, Changes::everyCall, 1, false });
    variations.push_back ({ true, 512, Changes::bypassSwitched, 1, false });
    variations.push_back ({ false, 32, Changes::everyCall, 2, true });

    for (const auto& variation : variations)
        checkVariation (*module, variation, blocks);

    checkEditorChurn (*module, options.quick ? 8 : 24);
}
#endif
} // namespace

void groupRealtime (const Options& options)
{
    if (Case test ("allocation-hooks"); ! test.check (allocationHooksInstalled(), "allocations cannot be counted here"))
        return;

    checkProbeSeesWhatItCounts();

    for (int channels : { 1, 2 })
        for (const auto doublePrecision : { false, true })
            checkInProcess (channels, doublePrecision, describe (channels == 1 ? "mono" : "stereo", doublePrecision ? "/double" : "/single"));

   #if OLVAR_VALIDATE_VST3_SDK_HOST
    checkThroughSdkHost (options);
   #else
    juce::ignoreUnused (options);
    std::cout << "  the hosted VST3's process calls are watched on Linux only (our SDK host there)\n";
   #endif
}

} // namespace olvar::validate
