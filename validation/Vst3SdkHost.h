// olvar-validate's own VST3 host, written on the SDK's interfaces alone (JUCE's hosting is not
// on this path): the bundle's module loaded, an instance (component and controller) made,
// connected and set up, process calls made with buffers, parameter changes and context that
// are all of fixed size (nothing the host does inside a process call allocates), and the editor
// shown in an X11 window of ours, served by a run loop of ours. Linux only.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace olvar::validate
{

using Steinberg::Vst::ParamID;

// Host objects belong to their owner on the host's side: their references are counted but never
// delete them.
class HostReferences
{
public:
    Steinberg::uint32 add() { return ++count; }
    Steinberg::uint32 release() { return --count; }

private:
    std::atomic<Steinberg::uint32> count { 1 };
};

// One parameter's points for one process call, in order of their offsets, at most `capacity`.
class FixedParamValueQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr int capacity = 32;

    void reset (ParamID newId);
    Steinberg::int32 size() const { return numPoints; }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return references.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return references.release(); }

    ParamID PLUGIN_API getParameterId() override { return id; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return numPoints; }
    Steinberg::tresult PLUGIN_API getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                            Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                            Steinberg::int32& index) override;

private:
    struct Point
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };

    std::array<Point, capacity> points {};
    ParamID id = Steinberg::Vst::kNoParamId;
    Steinberg::int32 numPoints = 0;
    HostReferences references;
};

// The parameter changes of one process call, in or out: at most `capacity` parameters.
class FixedParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    static constexpr int capacity = 16;

    void clear() { numQueues = 0; }
    size_t getNumPoints() const;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return references.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return references.release(); }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return numQueues; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const ParamID& id, Steinberg::int32& index) override;

private:
    std::array<FixedParamValueQueue, capacity> queues;
    Steinberg::int32 numQueues = 0;
    HostReferences references;
};

// What the controller tells the host: edits are counted and otherwise ignored.
class RecordingComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return references.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return references.release(); }

    Steinberg::tresult PLUGIN_API beginEdit (ParamID) override;
    Steinberg::tresult PLUGIN_API performEdit (ParamID, Steinberg::Vst::ParamValue) override;
    Steinberg::tresult PLUGIN_API endEdit (ParamID) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    std::atomic<int> edits { 0 }, gestures { 0 }, restarts { 0 };

private:
    HostReferences references;
};

// A bundle's module (Contents/<arch>-linux/NAME.so) opened and entered, and its factory.
class Vst3Module
{
public:
    // Null, and the reason, when the module is not there or does not load.
    static std::unique_ptr<Vst3Module> load (const juce::File& bundle, std::string& error);

    // The factory released, ModuleExit called and the module closed.
    ~Vst3Module();

    Steinberg::IPluginFactory& getFactory() const { return *factory; }

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

private:
    Vst3Module (void* handle, Steinberg::IPluginFactory* factory);

    void* handle = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};

// One instance of the module's audio effect: its component and edit controller, initialised with
// our host application and connected to each other, the controller given our component handler.
// Made, set up and destroyed on the host's message thread; the calls between setProcessing (true)
// and setProcessing (false) belong to the audio thread.
class Vst3Instance
{
public:
    static constexpr int maxChannels = 2;

    // Null, and the reason, when the module has no audio effect or it does not initialise.
    static std::unique_ptr<Vst3Instance> create (const Vst3Module& module, std::string& error);

    // Stopped, disconnected, terminated and released.
    ~Vst3Instance();

    // The controller's parameter of that title, or its bypass parameter (kIsBypass); kNoParamId
    // when there is none.
    ParamID findParameter (const juce::String& title) const;
    ParamID findBypassParameter() const;

    // Buses of `channels` (1 or 2) in and out, processing set up (real time, the precision,
    // the largest block, the rate), buffers made and the component active. False, and the reason,
    // when the plug-in refuses a step.
    bool start (int channels, bool doublePrecision, int maxBlock, double rate, std::string& error);

    // Inactive again, after setProcessing (false) if it is still processing.
    void stop();

    Steinberg::tresult setProcessing (bool shouldProcess);

    // The audio thread's side, none of which allocates: the input to fill, changes queued for
    // the next call, the call prepared (0 samples allowed; without audio buses it only carries
    // parameter changes, as hosts flush them), made, and finished (the queues emptied).
    template <typename Sample> Sample* getInput (int channel);
    template <typename Sample> const Sample* getOutput (int channel) const;
    bool queueParameterChange (ParamID id, double normalised, int sampleOffset);
    void prepareCall (int numSamples, Steinberg::uint64 inputSilenceFlags, bool withAudioBuses = true);
    Steinberg::tresult process() { return processor->process (data); }
    void finishCall();

    // Points the plug-in reported in outputParameterChanges, over all calls.
    size_t getOutputPoints() const { return outputPoints; }

    Steinberg::Vst::IEditController& getController() const { return *controller; }
    const RecordingComponentHandler& getComponentHandler() const { return handler; }

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

private:
    struct ParameterDescription
    {
        ParamID id;
        juce::String title;
        Steinberg::int32 flags;
    };

    template <typename Sample>
    struct Buffers
    {
        std::vector<std::vector<Sample>> channels;
        std::vector<Sample*> pointers;

        void make (int numChannels, int frames);
    };

    Vst3Instance() = default;
    bool connect (std::string& error);
    void readParameters();
    void makeBuffers (int channels, int maxBlock);

    RecordingComponentHandler handler; // outlives the controller, which holds it
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    bool separateController = false, connected = false, active = false, processing = false;
    std::vector<ParameterDescription> parameters;

    bool doublePrecision = false;
    Buffers<float> inputs32, outputs32;
    Buffers<double> inputs64, outputs64;
    Steinberg::Vst::AudioBusBuffers inputBus, outputBus;
    FixedParameterChanges inputChanges, outputChanges;
    Steinberg::Vst::ProcessContext context {};
    Steinberg::Vst::ProcessData data;
    size_t outputPoints = 0;
};

class HostPlugFrame;

// The instance's editor (createView ("editor")) attached to an X11 window of ours, with a frame
// that is also the run loop the editor registers its file descriptors and timers with. Opened,
// served and closed on the host's message thread.
class Vst3EditorWindow
{
public:
    // Null, and the reason, when there is no editor, it does not take an X11 window, or there is
    // no display.
    static std::unique_ptr<Vst3EditorWindow> open (Vst3Instance& instance, std::string& error);

    // Closes it when still open.
    ~Vst3EditorWindow();

    // removed(), setFrame (nullptr), the view released, then our window destroyed. Gives the
    // descriptors and timers the editor left registered with our run loop.
    size_t close();

    // Serves the run loop for that long: poll() on the registered descriptors, onFDIsSet for
    // those ready, timers on time; our own window's events are read and dropped.
    void pump (int milliseconds);

    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // Descriptors and timers the editor has registered with our run loop now, and the handler
    // calls (onFDIsSet, onTimer) the run loop has made.
    size_t getNumRegistrations() const;
    size_t getNumCallbacks() const;

    Vst3EditorWindow (const Vst3EditorWindow&) = delete;
    Vst3EditorWindow& operator= (const Vst3EditorWindow&) = delete;

private:
    Vst3EditorWindow() = default;
    void resize (int newWidth, int newHeight);

    _XDisplay* display = nullptr;
    unsigned long window = 0;
    int width = 0, height = 0;
    std::unique_ptr<HostPlugFrame> frame;
    Steinberg::IPlugView* view = nullptr;

    friend class HostPlugFrame;
};

} // namespace olvar::validate
