// olvar-validate's editor group: the editor opened and closed repeatedly while an audio thread
// processes and another automates, and the update check completes meanwhile (under Xvfb).
#include "Groups.h"
#include "Hosting.h"
#include "LoopbackHttpServer.h"
#include "MessagePump.h"
#include "Runner.h"
#include "ScopedEnvironment.h"
#include "Signals.h"

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace olvar::validate
{
namespace
{
// An audio thread and an automation thread working one instance while the message thread
// does something else.
class AudioAndAutomation
{
public:
    AudioAndAutomation (juce::AudioPluginInstance& instanceIn, bool automate)
        : instance (instanceIn)
    {
        prepareToProcess (instance, 2, juce::AudioProcessor::singlePrecision, 48000.0, 256);
        audio = std::thread ([this] { processUntilStopped(); });

        if (automate)
            automation = std::thread ([this] { automateUntilStopped(); });
    }

    ~AudioAndAutomation() { finish(); }

    void finish()
    {
        stop = true;

        if (audio.joinable())
            audio.join();

        if (automation.joinable())
            automation.join();
    }

    juce::AudioPluginInstance& instance;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> blocks { 0 };
    OutputScan scan;
    std::thread audio, automation;

private:
    void processUntilStopped()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        const auto input = makeSignal<float> (Signal::music, 48000.0, 48000);
        int64_t position = 0;

        while (! stop)
        {
            const auto offset = (int) (position % (48000 - 256));
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + offset, 256);

            instance.processBlock (buffer, midi);
            scan.scan (buffer, 2, position);
            position += 256;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
    }

    void automateUntilStopped()
    {
        const auto params = ownParameters (instance);
        std::minstd_rand local (7);

        while (! stop)
        {
            auto* p = params[local() % 3];
            p->beginChangeGesture();

            for (int i = 0; i < 16 && ! stop; ++i)
            {
                p->setValueNotifyingHost ((float) (local() % 1001) / 1000.0f);
                std::this_thread::sleep_for (std::chrono::microseconds (700));
            }

            p->endChangeGesture();
        }
    }
};

// One round: the editor opened on the desktop, left to run its timer, and closed. False when
// the plug-in gave no editor.
bool openAndClose (juce::AudioPluginInstance& instance, int round, Case& test)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());

    if (! test.check (editor != nullptr, describe ("round ", round, ": no editor")))
        return false;

    editor->setVisible (true);
    editor->addToDesktop (0);
    pumpMessages (150 + 50 * (round % 3)); // the editor's timer runs meanwhile

    test.check (editor->getWidth() > 0 && editor->getHeight() > 0,
                describe ("round ", round, ": the editor has no size (", editor->getWidth(), "x", editor->getHeight(), ")"));
    editor.reset();
    test.check (instance.getActiveEditor() == nullptr, describe ("round ", round, ": the host still has an active editor"));
    pumpMessages (20);
    return true;
}
} // namespace

void groupEditor (const Options& options)
{
    // The instance's update check waits on this server until the second round, so the update
    // thread finishes (with "newer version") while the editor, audio and automation all run.
    LoopbackHttpServer server ([] (const std::string&)
    {
        LoopbackHttpServer::Response response;
        response.status = 202;
        response.holdUntilReleased = true;
        return response;
    });

    auto instance = [&]
    {
        const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));
        return loadPlugin();
    }();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    Case test ("open-close-while-processing-and-automating");
    AudioAndAutomation work (*instance, true);

    for (int round = 0; round < (options.quick ? 4 : 10); ++round)
    {
        if (round == 1)
            server.release (true);

        if (! openAndClose (*instance, round, test))
            break;
    }

    const auto blocksBefore = work.blocks.load();
    pumpMessages (50);
    test.check (work.blocks.load() > blocksBefore, "audio stopped while the editor came and went");
    work.finish();
    test.check (work.scan.problem.empty(), work.scan.problem);
    test.check (server.getNumRequests() == 1, describe (server.getNumRequests(), " update requests instead of one"));
}

} // namespace olvar::validate
