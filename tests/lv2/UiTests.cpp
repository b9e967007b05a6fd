// The LV2 editor UI in a suil-based host of our own (tests/lv2/UiHost), under the X server the
// tests run on: it shows what the VST3's editor shows for the same values, at both scales; it
// follows the host's port values and its gestures reach the host's ports; without a plug-in
// instance in the process it works from port values alone and asks no update question; and it
// works for hosts without ui:parent or ui:idleInterface.

#include "EditorPictures.h"
#include "LoopbackHttpServer.h"
#include "Lv2Host.h"
#include "MessagePump.h"
#include "OffscreenWindowCapture.h"
#include "ScopedEnvironment.h"
#include "UiHost.h"
#include "Vst3Bundle.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cmath>

namespace
{
const std::string bundleFolder = juce::File (OLVAR_LV2_BUNDLE).getFullPathName().toStdString();
const std::string stereoUri = OLVAR_LV2_URI;

struct Settings
{
    float enable = 1.0f, main = 0.5f, pitch = 0.5f;
};

// Half a second of a quiet tone, so the engine has worked out its band gains.
juce::AudioBuffer<float> quietTone (int channels)
{
    juce::AudioBuffer<float> buffer (channels, 24000);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, 0.1f * (float) std::sin (i * 0.05));

    return buffer;
}

// The plug-in's side: an instance through lilv that ran with the settings, and passes every
// port value on to the UI as a host does after a run.
struct PluginSide
{
    explicit PluginSide (const std::string& uri = stereoUri) : instance (world, world.plugin (uri), 48000.0)
    {
        instance.activate();
    }

    void run (const Settings& settings)
    {
        instance.setControl ("dbEnable", settings.enable);
        instance.setControl ("dbMain", settings.main);
        instance.setControl ("dbPitch", settings.pitch);
        auto tone = quietTone (instance.getNumAudioInputs());
        instance.run (tone.getArrayOfReadPointers(), tone.getArrayOfWritePointers(), (uint32_t) tone.getNumSamples());
    }

    void sendPortsTo (Lv2UiHost& ui) const
    {
        for (const auto* symbol : { "dbEnable", "dbMain", "dbPitch", "enabled", "lowGain", "highGain", "overloadLeft",
                                    "overloadRight", "updateAvailable" })
            ui.portEvent (instance.port (symbol), instance.control (symbol));
    }

    Lv2World world { bundleFolder };
    Lv2Instance instance;
};

// The VST3's editor, through JUCE's VST3 hosting, after the same settings and audio.
class Vst3Face
{
public:
    Vst3Face (const Settings& settings, float scale)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        const auto description = describeVst3 (format, juce::File (OLVAR_VST3_BUNDLE), error);
        instance = format.createInstanceFromDescription (*description, 48000.0, 24000, error);
        const auto parameters = instance->getParameters();
        parameters[0]->setValueNotifyingHost (settings.enable);
        parameters[1]->setValueNotifyingHost (settings.main);
        parameters[2]->setValueNotifyingHost (settings.pitch);
        instance->prepareToPlay (48000.0, 24000);
        auto tone = quietTone (2);
        juce::MidiBuffer midi;
        instance->processBlock (tone, midi);

        editor.reset (instance->createEditorIfNeeded());
        editor->setScaleFactor (scale);
        editor->addToDesktop (0);
        editor->setVisible (true);
        capture = std::make_unique<OffscreenWindowCapture> ((unsigned long) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle());
    }

    ~Vst3Face()
    {
        capture = nullptr;
        editor = nullptr;
    }

    // The picture once the face is drawn and the editor's timer has drawn the values twice
    // alike; invalid when that never happens.
    juce::Image picture()
    {
        juce::Image last;

        for (int attempt = 0; attempt < 50; ++attempt)
        {
            pumpMessages (120);
            auto current = capture->capture();

            if (current.isValid() && last.isValid() && sameImage (current, last) && showsThePanel (current))
                return current;

            last = current;
        }

        return {};
    }

    // A piece of the background by the left brace, at either scale.
    static bool showsThePanel (const juce::Image& picture)
    {
        const auto twice = picture.getWidth() == 700;
        const auto background = loadEditorImage (twice ? "background@2x.png" : "background.png");
        const auto scale = twice ? 2 : 1;
        return opaquePixelsAt (picture, background, { 0, 100 * scale, 120 * scale, 280 * scale }, 0, 100 * scale, picture.getBounds());
    }

    static bool sameImage (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<OffscreenWindowCapture> capture;
};

// The UI's window, read as the host sees it, cut to the size the UI asked for.
juce::Image uiPicture (Lv2UiHost& ui, OffscreenWindowCapture& capture, const juce::Image& expected)
{
    juce::Image picture;

    for (int attempt = 0; attempt < 60; ++attempt)
    {
        ui.idleFor (100);
        const auto whole = capture.capture();

        if (! whole.isValid() || whole.getWidth() < expected.getWidth() || whole.getHeight() < expected.getHeight())
            continue;

        picture = whole.getClippedImage (expected.getBounds()).createCopy();

        if (Vst3Face::sameImage (picture, expected))
            break;
    }

    return picture;
}

// How many pixels differ, for the failure message.
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || a.getBounds() != b.getBounds())
        return -1;

    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return count;
}

// A mouse gesture as the X server delivers one to the UI's window, sent to that window alone:
// the real pointer stays where it is, so tests running beside this one on the same display
// see nothing of it.
class Mouse
{
public:
    explicit Mouse (unsigned long hostWindow) : display (XOpenDisplay (nullptr)), window (uiWindowIn (hostWindow)) {}
    ~Mouse() { XCloseDisplay (display); }

    void drag (Lv2UiHost& ui, juce::Point<int> from, juce::Point<int> to)
    {
        send (ButtonPress, from, 0);
        ui.idleFor (100);

        for (int step = 1; step <= 10; ++step)
        {
            send (MotionNotify, from + (to - from) * step / 10, Button1Mask);
            ui.idleFor (30);
        }

        send (ButtonRelease, to, Button1Mask);
        ui.idleFor (200);
    }

    void click (Lv2UiHost& ui, juce::Point<int> at)
    {
        send (ButtonPress, at, 0);
        ui.idleFor (50);
        send (ButtonRelease, at, Button1Mask);
        ui.idleFor (200);
    }

private:
    // The UI's own window, inside the host's.
    ::Window uiWindowIn (unsigned long hostWindow) const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        XQueryTree (display, hostWindow, &root, &parent, &children, &count);
        const auto child = count > 0 ? children[0] : hostWindow;
        XFree (children);
        return child;
    }

    void send (int type, juce::Point<int> at, unsigned int state)
    {
        XEvent event {};
        int rootX = 0, rootY = 0;
        ::Window child;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), at.x, at.y, &rootX, &rootY, &child);

        if (type == MotionNotify)
            event.xmotion = { MotionNotify, 0, True, display, window, DefaultRootWindow (display), None, CurrentTime,
                              at.x, at.y, rootX, rootY, state, NotifyNormal, True };
        else
            event.xbutton = { type, 0, True, display, window, DefaultRootWindow (display), None, CurrentTime,
                              at.x, at.y, rootX, rootY, state, Button1, True };

        const auto mask = type == ButtonPress ? ButtonPressMask : type == ButtonRelease ? ButtonReleaseMask : PointerMotionMask | Button1MotionMask;
        XSendEvent (display, window, True, mask, &event);
        XFlush (display);
    }

    ::Display* display;
    ::Window window;
};
} // namespace

// The same values give the same face, pixel for pixel, at 100 % and 200 %, stereo and mono.
TEST (Lv2UiTest, ShowsWhatTheVst3EditorShows)
{
    struct Case { const char* name; Settings settings; float scale; const char* uiUri; const char* pluginUri; };
    const auto mono = stereoUri + "#mono", monoUi = stereoUri + "#mono-ui", stereoUi = stereoUri + "#ui";
    const Case cases[] = {
        { "defaults", {}, 1.0f, stereoUi.c_str(), stereoUri.c_str() },
        { "full boost, low pair only, at 200 %", { 1, 1.0f, 0.0f }, 2.0f, stereoUi.c_str(), stereoUri.c_str() },
        { "switched off, cut", { 0, 0.2f, 0.7f }, 1.0f, stereoUi.c_str(), stereoUri.c_str() },
        { "the mono variant, cut, high pair only", { 1, 0.25f, 1.0f }, 1.0f, monoUi.c_str(), mono.c_str() },
    };

    for (const auto& c : cases)
    {
        const auto expected = Vst3Face (c.settings, c.scale).picture();
        ASSERT_TRUE (expected.isValid()) << c.name;

        PluginSide plugin (c.pluginUri);
        plugin.run (c.settings);
        Lv2UiHost ui (bundleFolder, c.pluginUri, c.uiUri, { true, true, c.scale });
        ASSERT_TRUE (ui.isValid()) << c.name;
        EXPECT_EQ (ui.requestedSize(), (std::pair { expected.getWidth(), expected.getHeight() })) << c.name;
        plugin.sendPortsTo (ui);

        OffscreenWindowCapture capture (ui.window());
        const auto picture = uiPicture (ui, capture, expected);
        EXPECT_TRUE (Vst3Face::sameImage (picture, expected)) << c.name << ": " << differingPixels (picture, expected) << " pixels differ";
    }
}

// Host to UI and UI to host, with the plug-in in the same process: a value the host sets shows
// on the readout; the editor's drag, double-click and key click come back as port writes inside
// gestures, and the plug-in instance takes them.
TEST (Lv2UiTest, FollowsTheHostAndTheHostFollowsIt)
{
    PluginSide plugin;
    plugin.run ({});
    Lv2UiHost ui (bundleFolder, stereoUri, stereoUri + "#ui", {});
    ASSERT_TRUE (ui.isValid());
    ui.onWrite = [&plugin] (uint32_t port, float value) { plugin.instance.setControl (port, value); };
    OffscreenWindowCapture capture (ui.window());

    // The host moves Level to +50 on the readout.
    plugin.run ({ 1, 0.75f, 0.5f });
    plugin.sendPortsTo (ui);
    const auto expected = Vst3Face ({ 1, 0.75f, 0.5f }, 1.0f).picture();
    ASSERT_TRUE (expected.isValid());
    EXPECT_TRUE (Vst3Face::sameImage (uiPicture (ui, capture, expected), expected));
    EXPECT_TRUE (ui.writes.empty()) << "a host's value came back as a write";

    // The user drags the Level cap all the way down: writes fall to 0, in one gesture.
    Mouse mouse (ui.window());
    mouse.drag (ui, { 174, 162 }, { 174, 950 });
    ui.idleUntil ([&ui] { return ui.touches.size() >= 2; });
    ASSERT_FALSE (ui.writes.empty());
    for (const auto& write : ui.writes)
        EXPECT_EQ (write.port, 1u);
    EXPECT_EQ (ui.writes.back().value, 0.0f);
    ASSERT_EQ (ui.touches.size(), 2u);
    EXPECT_TRUE (ui.touches[0].port == 1 && ui.touches[0].grabbed);
    EXPECT_TRUE (ui.touches[1].port == 1 && ! ui.touches[1].grabbed);
    EXPECT_EQ (plugin.instance.control ("dbMain"), 0.0f);

    // The power key switches the effect off.
    ui.writes.clear();
    mouse.click (ui, { 30, 24 });
    ui.idleUntil ([&ui] { return ! ui.writes.empty(); });
    ASSERT_EQ (ui.writes.size(), 1u);
    EXPECT_EQ (ui.writes[0].port, 0u);
    EXPECT_EQ (ui.writes[0].value, 0.0f);
    EXPECT_EQ (plugin.instance.control ("dbEnable"), 0.0f);
}

// Out of the plug-in's process (no instance here at all): the UI lives on port values alone.
// It asks the maker's server nothing (the instance does, once); the instance's answer arrives on
// its port and shows the badge.
TEST (Lv2UiTest, WithoutAnInstanceAsksNothingAndShowsTheInstancesAnswer)
{
    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    const ScopedEnvironment endpoint ("OLVAR_UPDATE_ENDPOINT", server.urlFor ("/olvar_update.php"));

    Lv2UiHost ui (bundleFolder, stereoUri, stereoUri + "#ui", {});
    ASSERT_TRUE (ui.isValid());
    ui.idleFor (1500);
    EXPECT_EQ (server.getNumRequests(), 0u);

    // The reference editor's instance asks (and learns of the update); the badge shows there.
    Vst3Face reference ({}, 1.0f);
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    const auto expected = reference.picture();
    ASSERT_TRUE (expected.isValid());
    const auto requestsOfTheReference = server.getNumRequests();

    ui.portEvent (8, 1.0f); // updateAvailable
    OffscreenWindowCapture capture (ui.window());
    const auto picture = uiPicture (ui, capture, expected);
    EXPECT_TRUE (Vst3Face::sameImage (picture, expected)) << differingPixels (picture, expected) << " pixels differ";
    EXPECT_EQ (server.getNumRequests(), requestsOfTheReference);
}

// Hosts that offer no parent window (the UI opens its own) or no idle calls (JUCE runs its own
// message thread): the face shows and follows the host's values all the same.
TEST (Lv2UiTest, WorksWithoutParentOrIdleCalls)
{
    struct Case { const char* name; bool parent, idle; };
    const Case cases[] = { { "no idle calls", true, false }, { "no parent", false, true }, { "neither", false, false } };
    const auto expected = Vst3Face ({ 1, 0.9f, 0.5f }, 1.0f).picture();
    ASSERT_TRUE (expected.isValid());

    for (const auto& c : cases)
    {
        Lv2UiHost ui (bundleFolder, stereoUri, stereoUri + "#ui", { c.parent, c.idle, std::nullopt });
        ASSERT_TRUE (ui.isValid()) << c.name;
        PluginSide plugin;
        plugin.run ({ 1, 0.9f, 0.5f });
        plugin.sendPortsTo (ui);

        OffscreenWindowCapture capture (ui.window());
        const auto picture = uiPicture (ui, capture, expected);
        EXPECT_TRUE (Vst3Face::sameImage (picture, expected)) << c.name << ": " << differingPixels (picture, expected) << " pixels differ";
    }
}
