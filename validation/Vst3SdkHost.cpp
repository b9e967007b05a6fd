// olvar-validate's own VST3 host on the SDK's interfaces.
#include "Vst3SdkHost.h"

#include <pluginterfaces/vst/ivstmessage.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <type_traits>

#include <dlfcn.h>
#include <poll.h>

// Last, so that Xlib's macros (None, True, Bool...) reach none of the headers above.
#include <X11/Xlib.h>

namespace olvar::validate
{
namespace
{
using Steinberg::kNoInterface;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;

// queryInterface's answer when the asked-for interface is this one.
template <typename Interface, typename Object>
bool answer (const Steinberg::TUID iid, Object* object, void** result)
{
    // Compares the full id, so an id from another interface leaves result untouched and the caller
    // can go on to try its next interface.
    if (! Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid))
        return false;

    // The cast can move the pointer when Object has several interface bases, as HostPlugFrame
    // does. The plug-in must receive this adjusted pointer, not the address of the object itself.
    auto* asked = static_cast<Interface*> (object);
    // An interface handed out through queryInterface carries a reference, which the asker later
    // gives back with release().
    asked->addRef();
    *result = asked;
    return true;
}

// The end of each queryInterface here. The out pointer is nulled as well, so a caller that looks
// at it instead of the result code finds no stale address.
tresult noInterface (void** result)
{
    *result = nullptr;
    return kNoInterface;
}

// The plug-in's interface on an object it gave, or null; the caller releases it.
template <typename Interface>
Interface* ask (Steinberg::FUnknown* object)
{
    // Stays null if the object is null or refuses. On success queryInterface has already added the
    // reference that the caller must release.
    void* result = nullptr;

    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;

    return static_cast<Interface*> (result);
}

// Takes the pointer by reference so that the owner's own variable becomes null. A second call on
// the same variable then does nothing, which lets teardown code run over members that were never
// filled.
template <typename Interface>
void releaseAndClear (Interface*& object)
{
    if (object != nullptr)
        object->release();

    object = nullptr;
}

// Reads 16-bit units up to the terminating zero. The cast is needed because the SDK and JUCE name
// different types for the same 16-bit unit.
juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// The host context that both IComponent::initialize and IEditController::initialize receive. It
// answers with a name and declines to create any object.
class HostApplication final : public Steinberg::Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override
    {
        if (answer<Steinberg::Vst::IHostApplication> (asked, this, object) || answer<Steinberg::FUnknown> (asked, this, object))
            return kResultOk;

        return noInterface (object);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return references.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return references.release(); }

    tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override
    {
        // 14 characters, so with the zero written at index 14 it takes 15 of the 128 units of a
        // String128. std::copy does not write that terminator. A longer name must still leave room
        // for it.
        const std::u16string ours = u"olvar-validate";
        std::copy (ours.begin(), ours.end(), name);
        name[ours.size()] = 0;
        return kResultOk;
    }

    // No messages: JUCE's controller reaches its component through the direct connection.
    tresult PLUGIN_API createInstance (Steinberg::TUID, Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        // The pointer is nulled and the answer is a failure, so a plug-in that asks for an
        // IMessage learns that it has none and does not use an unset pointer.
        return kResultFalse;
    }

private:
    HostReferences references;
};

// One for the whole program: the plug-in may keep it as long as it likes.
HostApplication& hostApplication()
{
    // Built on the first call and kept until the program exits, so it outlives the instances that
    // were given its address.
    static HostApplication host;
    return host;
}

// ModuleExit, then the module closed.
void leaveModule (void* handle)
{
    // ModuleExit is looked up by name and skipped if the module does not export it. It has to run
    // before dlclose, which may unmap its code.
    if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
        exit();

    dlclose (handle);
}

// The architecture folder inside a VST3 bundle's Contents. It is chosen when this host is
// compiled, because dlopen can load only a module built for the host's own architecture. Builds
// other than aarch64 look in the x86_64 folder.
const char* moduleFolder()
{
   #if defined (__aarch64__)
    return "aarch64-linux";
   #else
    return "x86_64-linux";
   #endif
}
} // namespace

//==============================================================================
void FixedParamValueQueue::reset (ParamID newId)
{
    // The old points stay in the array, but numPoints = 0 puts them out of reach: getPoint refuses
    // their indices and addPoint writes over them.
    id = newId;
    numPoints = 0;
}

tresult PLUGIN_API FixedParamValueQueue::queryInterface (const Steinberg::TUID asked, void** object)
{
    if (answer<Steinberg::Vst::IParamValueQueue> (asked, this, object) || answer<Steinberg::FUnknown> (asked, this, object))
        return kResultOk;

    return noInterface (object);
}

tresult PLUGIN_API FixedParamValueQueue::getPoint (Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                   Steinberg::Vst::ParamValue& value)
{
    // Valid indices run from 0 to numPoints - 1. For others the two out parameters are left as the
    // caller had them.
    if (index < 0 || index >= numPoints)
        return kResultFalse;

    sampleOffset = points[(size_t) index].offset;
    value = points[(size_t) index].value;
    return kResultTrue;
}

// In order of offset; a second point at the same offset replaces the first, as the SDK's does.
tresult PLUGIN_API FixedParamValueQueue::addPoint (Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                                   Steinberg::int32& index)
{
    // Finds the first point that is not before sampleOffset. With points at 0 and 64, offset 32
    // stops at position 1, offset 64 also stops at 1 and replaces that value, and offset 100 stops
    // at 2, the end.
    Steinberg::int32 position = 0;

    while (position < numPoints && points[(size_t) position].offset < sampleOffset)
        ++position;

    if (position < numPoints && points[(size_t) position].offset == sampleOffset)
    {
        points[(size_t) position].value = value;
        index = position;
        return kResultTrue;
    }

    // Tested after the search for an equal offset, so a full queue still accepts a new value for
    // an offset it already holds. It refuses only a new offset.
    if (numPoints == capacity)
        return kResultFalse;

    // Opens a gap at position by shifting the later points up one slot, last one first so that
    // none is overwritten before it has moved. Adding 32 to points at 0 and 64 moves 64 to slot 2
    // and puts 32 in slot 1. The capacity test above guarantees the extra slot.
    std::move_backward (points.begin() + position, points.begin() + numPoints, points.begin() + numPoints + 1);
    points[(size_t) position] = { sampleOffset, value };
    ++numPoints;
    index = position;
    return kResultTrue;
}

//==============================================================================
size_t FixedParameterChanges::getNumPoints() const
{
    // Sums the first numQueues queues. The slots after them are not in use and may still hold
    // points, so they must not be counted.
    size_t total = 0;

    for (Steinberg::int32 i = 0; i < numQueues; ++i)
        total += (size_t) queues[(size_t) i].size();

    return total;
}

tresult PLUGIN_API FixedParameterChanges::queryInterface (const Steinberg::TUID asked, void** object)
{
    if (answer<Steinberg::Vst::IParameterChanges> (asked, this, object) || answer<Steinberg::FUnknown> (asked, this, object))
        return kResultOk;

    return noInterface (object);
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API FixedParameterChanges::getParameterData (Steinberg::int32 index)
{
    // The queue stays owned by this object and no reference is added. Indices outside 0 to
    // numQueues - 1 give null.
    return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API FixedParameterChanges::addParameterData (const ParamID& id, Steinberg::int32& index)
{
    // A parameter has at most one queue. Asking again for an id gives back its existing queue, so
    // its points gather there in offset order.
    for (Steinberg::int32 i = 0; i < numQueues; ++i)
    {
        if (queues[(size_t) i].getParameterId() == id)
        {
            index = i;
            return &queues[(size_t) i];
        }
    }

    // The queues are a fixed number of slots, so a new parameter beyond capacity gets null and
    // callers have to check for it. A parameter that already has a queue was served above, even
    // when the list is full.
    if (numQueues == capacity)
        return nullptr;

    index = numQueues++;
    auto& queue = queues[(size_t) index];
    // Gives the slot its new id and no points, whatever it held before.
    queue.reset (id);
    return &queue;
}

//==============================================================================
tresult PLUGIN_API RecordingComponentHandler::queryInterface (const Steinberg::TUID asked, void** object)
{
    if (answer<Steinberg::Vst::IComponentHandler> (asked, this, object) || answer<Steinberg::FUnknown> (asked, this, object))
        return kResultOk;

    return noInterface (object);
}

// Counts gestures by their beginning, so endEdit has nothing to add. The parameter id is not
// recorded.
tresult PLUGIN_API RecordingComponentHandler::beginEdit (ParamID)
{
    ++gestures;
    return kResultOk;
}

// Counts the edit but does not pass the value on. Nothing here puts it into the queues that the
// processor reads.
tresult PLUGIN_API RecordingComponentHandler::performEdit (ParamID, Steinberg::Vst::ParamValue)
{
    ++edits;
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit (ParamID) { return kResultOk; }

// Counts the request whatever its flags are, and answers that it succeeded without restarting or
// rereading anything.
tresult PLUGIN_API RecordingComponentHandler::restartComponent (Steinberg::int32)
{
    ++restarts;
    return kResultOk;
}

//==============================================================================
std::unique_ptr<Vst3Module> Vst3Module::load (const juce::File& bundle, std::string& error)
{
    // The module has the bundle's name without its extension: Gain.vst3 leads to
    // Gain.vst3/Contents/x86_64-linux/Gain.so on an x86-64 build.
    const auto path = bundle.getChildFile ("Contents").getChildFile (moduleFolder())
                          .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not in the
    // middle of a later call. RTLD_LOCAL keeps the module's symbols from being used to resolve
    // those of modules loaded afterwards.
    auto* handle = dlopen (path.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        error = "cannot open " + path.getFullPathName().toStdString() + ": " + dlerror();
        return nullptr;
    }

    using Entry = bool (*) (void*);
    using GetFactory = Steinberg::IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

    // ModuleEntry runs only if both functions were found, and it must succeed before the factory
    // is asked for. On this path the module was not entered, so it is closed without ModuleExit.
    if (entry == nullptr || getFactory == nullptr || ! entry (handle))
    {
        error = path.getFullPathName().toStdString() + " has no ModuleEntry or GetPluginFactory, or ModuleEntry failed";
        dlclose (handle);
        return nullptr;
    }

    auto* factory = getFactory();

    if (factory == nullptr)
    {
        error = "GetPluginFactory gave no factory";
        // ModuleEntry has succeeded by now, so ModuleExit must answer it before the module is
        // closed.
        leaveModule (handle);
        return nullptr;
    }

    return std::unique_ptr<Vst3Module> (new Vst3Module (handle, factory));
}

// Takes over the dlopen handle and the reference that GetPluginFactory returned. The destructor
// gives both back.
Vst3Module::Vst3Module (void* handleIn, Steinberg::IPluginFactory* factoryIn) : handle (handleIn), factory (factoryIn) {}

Vst3Module::~Vst3Module()
{
    // The factory's code lives in the module, so its reference goes first. For the same reason,
    // instances made from the factory must be gone before the module is.
    factory->release();
    leaveModule (handle);
}

//==============================================================================
template <typename Sample>
void Vst3Instance::Buffers<Sample>::make (int numChannels, int frames)
{
    // Allocates all channels, zeroed, before their addresses are taken. The pointers hold until
    // the next make, which may reallocate the samples. With numChannels 0 both lists end up empty.
    channels.assign ((size_t) numChannels, std::vector<Sample> ((size_t) frames, Sample()));
    pointers.clear();

    for (auto& channel : channels)
        pointers.push_back (channel.data());
}

std::unique_ptr<Vst3Instance> Vst3Instance::create (const Vst3Module& module, std::string& error)
{
    auto& factory = module.getFactory();
    Steinberg::PClassInfo info {};
    bool found = false;

    // Stops at the first audio effect class, because a further getClassInfo would overwrite info,
    // whose cid is needed below. Classes of other categories, such as a separate controller, are
    // passed over.
    for (Steinberg::int32 i = 0; i < factory.countClasses() && ! found; ++i)
        found = factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0;

    if (! found)
    {
        error = "the factory has no audio effect class";
        return nullptr;
    }

    // Made before any plug-in object so that each early return below runs the destructor, which
    // lets go of whatever had been obtained by then.
    std::unique_ptr<Vst3Instance> instance (new Vst3Instance());
    auto& self = *instance;

    if (factory.createInstance (info.cid, Steinberg::Vst::IComponent::iid, reinterpret_cast<void**> (&self.component)) != kResultOk
        || self.component == nullptr)
    {
        // Whatever a failed call left in the pointer must not reach the destructor, which would
        // use it.
        self.component = nullptr;
        error = "the factory made no IComponent";
        return nullptr;
    }

    if (self.component->initialize (&hostApplication()) != kResultOk)
    {
        error = "IComponent::initialize failed";
        return nullptr;
    }

    // The processor is another interface of the same component, not a second object. It therefore
    // has its own reference to release but no initialize or terminate of its own.
    self.processor = ask<Steinberg::Vst::IAudioProcessor> (self.component);

    if (self.processor == nullptr)
    {
        error = "the component has no IAudioProcessor";
        return nullptr;
    }

    // A controller class of its own, or the component is its controller.
    Steinberg::TUID controllerId {};

    if (self.component->getControllerClassId (controllerId) == kResultOk
        && Steinberg::FUID::fromTUID (controllerId).isValid()
        && factory.createInstance (controllerId, Steinberg::Vst::IEditController::iid, reinterpret_cast<void**> (&self.controller)) == kResultOk
        && self.controller != nullptr)
    {
        // Remembered because a separate controller needs its own initialize, connect and
        // terminate. When the component is its own controller, the component's calls cover it.
        self.separateController = true;

        if (self.controller->initialize (&hostApplication()) != kResultOk)
        {
            error = "IEditController::initialize failed";
            return nullptr;
        }
    }
    else
    {
        // Also reached when a controller class was named but could not be created. The assignment
        // replaces whatever the failed createInstance left in the pointer.
        self.controller = ask<Steinberg::Vst::IEditController> (self.component);
    }

    if (self.controller == nullptr)
    {
        error = "the plug-in has no IEditController";
        return nullptr;
    }

    if (! self.connect (error))
        return nullptr;

    // The handler is a member of the instance, so the destructor takes it away from the controller
    // again before the member goes.
    self.controller->setComponentHandler (&self.handler);
    self.readParameters();
    return instance;
}

bool Vst3Instance::connect (std::string& error)
{
    // With a single object there are no two sides to connect, and connected keeps its value so
    // that the destructor does not try to disconnect.
    if (! separateController)
        return true;

    auto* componentPoint = ask<Steinberg::Vst::IConnectionPoint> (component);
    auto* controllerPoint = ask<Steinberg::Vst::IConnectionPoint> (controller);
    // Each side must be told of the other, and both must accept. The && chain stops at the first
    // refusal or missing interface, so connect is not called on a null point.
    connected = componentPoint != nullptr && controllerPoint != nullptr
             && componentPoint->connect (controllerPoint) == kResultOk
             && controllerPoint->connect (componentPoint) == kResultOk;
    // These references served only to make the calls. The destructor asks for the connection
    // points again when it disconnects them.
    releaseAndClear (componentPoint);
    releaseAndClear (controllerPoint);

    if (! connected)
        error = "the component and the controller do not connect";

    return connected;
}

void Vst3Instance::readParameters()
{
    for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};

        // Parameters whose info cannot be read are left out, so a position in this list can differ
        // from the controller's own index. Later lookups go by id, not by position.
        if (controller->getParameterInfo (i, info) == kResultOk)
            parameters.push_back ({ info.id, fromString128 (info.title), info.flags });
    }
}

// Undoes create and start in reverse: processing stops, the handler and the connection go, the
// controller is terminated and released, then the component. The null checks let it run on an
// instance that create abandoned halfway.
Vst3Instance::~Vst3Instance()
{
    stop();

    if (controller != nullptr)
        controller->setComponentHandler (nullptr);

    if (connected)
    {
        // Disconnecting comes before either terminate, while both objects can still answer calls
        // from each other.
        auto* componentPoint = ask<Steinberg::Vst::IConnectionPoint> (component);
        auto* controllerPoint = ask<Steinberg::Vst::IConnectionPoint> (controller);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        releaseAndClear (componentPoint);
        releaseAndClear (controllerPoint);
    }

    // A controller that is the component itself is terminated once, through the component below.
    // Calling terminate here as well would end the same object twice.
    if (separateController && controller != nullptr)
        controller->terminate();

    releaseAndClear (controller);
    // The processor is a reference to the component, so it is let go before the component's own
    // last reference.
    releaseAndClear (processor);

    if (component != nullptr)
        component->terminate();

    releaseAndClear (component);
}

ParamID Vst3Instance::findParameter (const juce::String& title) const
{
    // Titles must match exactly, and the first match wins if two parameters share one. Callers
    // compare with kNoParamId to learn that there is none.
    for (const auto& parameter : parameters)
        if (parameter.title == title)
            return parameter.id;

    return Steinberg::Vst::kNoParamId;
}

ParamID Vst3Instance::findBypassParameter() const
{
    // flags is a set of bits, so the bypass bit is tested on its own and may stand beside others,
    // such as the one for automation.
    for (const auto& parameter : parameters)
        if ((parameter.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
            return parameter.id;

    return Steinberg::Vst::kNoParamId;
}

// Takes the steps in the order VST3 asks for: bus arrangement, bus activation, sample size, setup,
// and setActive last. Arrangements and setup may be changed only while the component is inactive,
// so a running instance needs stop() first.
bool Vst3Instance::start (int channels, bool useDoublePrecision, int maxBlock, double rate, std::string& error)
{
    using namespace Steinberg::Vst;

    if (channels < 1 || channels > maxChannels)
    {
        error = "this host plays 1 or 2 channels";
        return false;
    }

    // prepareCall offers exactly one bus each way, so a plug-in with a sidechain input or extra
    // outputs is turned away here.
    if (component->getBusCount (kAudio, kInput) != 1 || component->getBusCount (kAudio, kOutput) != 1)
    {
        error = "this host plays one audio input bus and one output bus";
        return false;
    }

    SpeakerArrangement arrangement = channels == 1 ? SpeakerArr::kMono : SpeakerArr::kStereo;
    // setBusArrangements takes non-const pointers, so input and output get a variable each.
    SpeakerArrangement inputArrangement = arrangement, outputArrangement = arrangement;

    if (processor->setBusArrangements (&inputArrangement, 1, &outputArrangement, 1) != kResultTrue)
    {
        error = "setBusArrangements refused " + std::to_string (channels) + " channels";
        return false;
    }

    component->activateBus (kAudio, kInput, 0, true);
    component->activateBus (kAudio, kOutput, 0, true);
    const auto sampleSize = useDoublePrecision ? kSample64 : kSample32;

    if (processor->canProcessSampleSize (sampleSize) != kResultTrue)
    {
        error = useDoublePrecision ? "no 64-bit processing" : "no 32-bit processing";
        return false;
    }

    // maxBlock is a promise to the plug-in: no later call may carry more samples. makeBuffers
    // allocates that same number of frames for each channel.
    ProcessSetup setup { kRealtime, sampleSize, maxBlock, rate };

    if (processor->setupProcessing (setup) != kResultOk)
    {
        error = "setupProcessing failed";
        return false;
    }

    doublePrecision = useDoublePrecision;
    makeBuffers (channels, maxBlock);

    data.processMode = kRealtime;
    data.symbolicSampleSize = sampleSize;
    // data keeps the addresses of members, so these pointers stay good from call to call.
    // prepareCall fills in what changes with each block.
    data.inputParameterChanges = &inputChanges;
    data.outputParameterChanges = &outputChanges;
    data.processContext = &context;

    // Clearing the context puts the sample positions back to 0, so each start begins the song
    // again.
    context = {};
    // The plug-in may read a context field only if its flag is set here. Tempo and time signature
    // are fixed below, while prepareCall and finishCall keep the positions up to date.
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid
                  | ProcessContext::kContTimeValid | ProcessContext::kProjectTimeMusicValid;
    context.sampleRate = rate;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;

    if (component->setActive (true) != kResultOk)
    {
        error = "setActive (true) failed";
        return false;
    }

    // Set only after the component accepted, so that stop() does not deactivate a component whose
    // start failed.
    active = true;
    return true;
}

void Vst3Instance::makeBuffers (int channels, int maxBlock)
{
    const auto bufferFor = [channels, maxBlock] (auto& buffers, bool used)
    {
        // The precision not in use gets 0 channels. A restart in the other precision thus drops
        // the old buffers and their pointers.
        buffers.make (used ? channels : 0, maxBlock);
    };

    bufferFor (inputs32, ! doublePrecision);
    bufferFor (outputs32, ! doublePrecision);
    bufferFor (inputs64, doublePrecision);
    bufferFor (outputs64, doublePrecision);

    inputBus.numChannels = outputBus.numChannels = channels;

    // The 32-bit and 64-bit channel pointers share a union in AudioBusBuffers, so just the one
    // that matches symbolicSampleSize is written. Writing both would leave the second in place of
    // the first.
    if (doublePrecision)
    {
        inputBus.channelBuffers64 = inputs64.pointers.data();
        outputBus.channelBuffers64 = outputs64.pointers.data();
    }
    else
    {
        inputBus.channelBuffers32 = inputs32.pointers.data();
        outputBus.channelBuffers32 = outputs32.pointers.data();
    }
}

// Processing is switched off before the component is deactivated, as VST3 requires. Both flags are
// false afterwards, so a second call, such as the destructor's, does nothing.
void Vst3Instance::stop()
{
    if (processing)
        setProcessing (false);

    if (active)
        component->setActive (false);

    active = false;
}

tresult Vst3Instance::setProcessing (bool shouldProcess)
{
    // Follows the request, not the plug-in's answer, which is returned for the caller to judge.
    // After a refused setProcessing (true), stop() therefore still sends false.
    processing = shouldProcess;
    return processor->setProcessing (shouldProcess);
}

// Sample must match the precision given to start, because the other precision has no channels. The
// channel index is not checked and must be below the channel count.
template <typename Sample>
Sample* Vst3Instance::getInput (int channel)
{
    if constexpr (std::is_same_v<Sample, double>)
        return inputs64.pointers[(size_t) channel];
    else
        return inputs32.pointers[(size_t) channel];
}

template <typename Sample>
const Sample* Vst3Instance::getOutput (int channel) const
{
    if constexpr (std::is_same_v<Sample, double>)
        return outputs64.pointers[(size_t) channel];
    else
        return outputs32.pointers[(size_t) channel];
}

// The template bodies are in this file, so other source files can link only to the versions
// instantiated here.
template float* Vst3Instance::getInput<float> (int);
template double* Vst3Instance::getInput<double> (int);
template const float* Vst3Instance::getOutput<float> (int) const;
template const double* Vst3Instance::getOutput<double> (int) const;

bool Vst3Instance::queueParameterChange (ParamID id, double normalised, int sampleOffset)
{
    // Receives the queue's index first and the point's index after it, and neither is used. The
    // change is refused when no queue is free or the parameter's queue has no room for a new
    // offset.
    Steinberg::int32 index = 0;
    auto* queue = inputChanges.addParameterData (id, index);
    return queue != nullptr && queue->addPoint (sampleOffset, normalised, index) == kResultTrue;
}

// Comes before the process call, with finishCall after it. Without audio buses the call has 0
// buses and null pointers, the form in which VST3 passes parameter changes without audio.
void Vst3Instance::prepareCall (int numSamples, Steinberg::uint64 inputSilenceFlags, bool withAudioBuses)
{
    data.numSamples = numSamples;
    data.numInputs = data.numOutputs = withAudioBuses ? 1 : 0;
    data.inputs = withAudioBuses ? &inputBus : nullptr;
    data.outputs = withAudioBuses ? &outputBus : nullptr;
    // One bit for each channel: 1 marks the first channel silent, 3 both channels of a stereo bus.
    // The output flags start at 0, so bits found after the call were set by the plug-in during it.
    inputBus.silenceFlags = inputSilenceFlags;
    outputBus.silenceFlags = 0;

    // 120 beats a minute over 60 seconds, so it must change together with the tempo in start. At
    // 48000 Hz, position 24000 is 0.5 seconds and gives 1.0 quarter note.
    constexpr double beatsPerSecond = 2.0;
    context.projectTimeMusic = (double) context.projectTimeSamples / context.sampleRate * beatsPerSecond;
}

void Vst3Instance::finishCall()
{
    // Counted before the clear below, which empties the queues for the next block.
    outputPoints += outputChanges.getNumPoints();
    inputChanges.clear();
    outputChanges.clear();
    // Advances by the block just played, so the next prepareCall works out its musical position
    // from where this one ended. A call with 0 samples leaves the time where it was.
    context.projectTimeSamples += data.numSamples;
    context.continousTimeSamples += data.numSamples;
}

//==============================================================================
// The editor's frame, which is also the run loop it registers with (JUCE's Linux editor asks
// the frame for IRunLoop and hands it every descriptor of its event loop).
class HostPlugFrame final : public Steinberg::IPlugFrame,
                            public Steinberg::Linux::IRunLoop
{
public:
    explicit HostPlugFrame (Vst3EditorWindow& windowIn) : window (windowIn) {}

    tresult PLUGIN_API queryInterface (const Steinberg::TUID asked, void** object) override
    {
        // The frame offers the run loop from the same object, so a view that holds the frame can
        // query it for IRunLoop.
        if (answer<Steinberg::IPlugFrame> (asked, this, object) || answer<Steinberg::Linux::IRunLoop> (asked, this, object))
            return kResultOk;

        if (Steinberg::FUnknownPrivate::iidEqual (asked, Steinberg::FUnknown::iid))
        {
            // Both bases derive from FUnknown, so a direct cast would be ambiguous. Going through
            // IPlugFrame each time also gives the same FUnknown address on every query, which is
            // how two interfaces are recognised as one object.
            auto* unknown = static_cast<Steinberg::FUnknown*> (static_cast<Steinberg::IPlugFrame*> (this));
            unknown->addRef();
            *object = unknown;
            return kResultOk;
        }

        return noInterface (object);
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return references.add(); }
    Steinberg::uint32 PLUGIN_API release() override { return references.release(); }

    // The SDK's order: the host resizes its window, then tells the view.
    tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override
    {
        if (view == nullptr || newSize == nullptr)
            return Steinberg::kInvalidArgument;

        window.resize (newSize->getWidth(), newSize->getHeight());
        return view->onSize (newSize);
    }

    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;

        // A handler may register several descriptors, and each pair gets an entry of its own.
        descriptors.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override
    {
        // Removes the handler's entries for all its descriptors. If it registered 5 and 7, one
        // call drops both.
        const auto removed = eraseAll (descriptors, [handler] (const auto& entry) { return entry.handler == handler; });
        return removed ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override
    {
        // An interval of 0 would be due in every round and would keep poll from ever waiting.
        if (handler == nullptr || milliseconds == 0)
            return Steinberg::kInvalidArgument;

        const auto interval = std::chrono::milliseconds (milliseconds);
        // First due one whole interval from now, not at once.
        timers.push_back ({ handler, interval, Clock::now() + interval });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override
    {
        const auto removed = eraseAll (timers, [handler] (const auto& entry) { return entry.handler == handler; });
        return removed ? kResultTrue : kResultFalse;
    }

    size_t getNumRegistrations() const { return descriptors.size() + timers.size(); }
    size_t getNumCallbacks() const { return callbacks; }

    // One round: waits up to `longest` for a registered descriptor (or our display's) to be
    // ready, then calls the handlers of those that are, and the timers that are due. Handlers
    // may register and unregister meanwhile (JUCE re-registers all its descriptors whenever its
    // set changes), so each is looked up again before it is called.
    void serveOnce (int displayDescriptor, std::chrono::milliseconds longest)
    {
        auto wait = longest;

        // Shortens the wait to the nearest timer. With longest at 10 ms and a timer due in 4 ms,
        // poll waits at most 4 ms. An overdue timer makes the value negative.
        for (const auto& timer : timers)
            wait = std::min (wait, std::chrono::duration_cast<std::chrono::milliseconds> (timer.due - Clock::now()));

        // Slot 0 is our X display. It is there just to end the wait when X events arrive, and pump
        // reads them before its next round.
        std::vector<pollfd> polled { { displayDescriptor, POLLIN, 0 } };

        for (const auto& entry : descriptors)
            polled.push_back ({ entry.fd, POLLIN, 0 });

        // Handlers can change descriptors while they are being called. This copy keeps the order
        // in which polled was filled, so polled[i] belongs to snapshot[i - 1] throughout the loop.
        const auto snapshot = descriptors;

        // The lower bound of 0 matters because poll takes a negative timeout as a wait without
        // end, which an overdue timer would otherwise cause.
        if (poll (polled.data(), (nfds_t) polled.size(), (int) std::max<std::chrono::milliseconds::rep> (0, wait.count())) > 0)
        {
            for (size_t i = 1; i < polled.size(); ++i)
            {
                const auto& entry = snapshot[i - 1];

                // Any event counts, not just POLLIN, since poll also reports errors and hang-ups
                // that were not asked for.
                if (polled[i].revents != 0 && isRegistered (entry))
                {
                    ++callbacks;
                    entry.handler->onFDIsSet (entry.fd);
                }
            }
        }

        // Runs whether poll found a descriptor ready or timed out, so busy descriptors do not hold
        // the timers back.
        fireDueTimers();
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Descriptor
    {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    // Tells whether anything was removed, which the unregister calls turn into their answer to the
    // plug-in.
    template <typename Entries, typename Predicate>
    static bool eraseAll (Entries& entries, Predicate predicate)
    {
        const auto before = entries.size();
        entries.erase (std::remove_if (entries.begin(), entries.end(), predicate), entries.end());
        return entries.size() != before;
    }

    bool isRegistered (const Descriptor& entry) const
    {
        // Compares handler and descriptor together, so a pair that was removed and registered
        // again during this round still gets its call.
        return std::any_of (descriptors.begin(), descriptors.end(),
                            [&] (const auto& other) { return other.handler == entry.handler && other.fd == entry.fd; });
    }

    void fireDueTimers()
    {
        const auto now = Clock::now();
        // The due handlers are gathered first and called afterwards, because onTimer may add or
        // remove timers and so invalidate the loop over them.
        std::vector<Steinberg::Linux::ITimerHandler*> due;

        for (auto& timer : timers)
        {
            if (timer.due <= now)
            {
                due.push_back (timer.handler);
                // Counted from now and not from the missed time, so a late timer fires once and
                // does not catch up. A 20 ms timer due at 40 but served at 55 is next due at 75.
                timer.due = now + timer.interval;
            }
        }

        for (auto* handler : due)
        {
            // An earlier handler in this round may have unregistered this one, and it must not be
            // called after that.
            if (std::any_of (timers.begin(), timers.end(), [handler] (const auto& timer) { return timer.handler == handler; }))
            {
                ++callbacks;
                handler->onTimer();
            }
        }
    }

    Vst3EditorWindow& window;
    std::vector<Descriptor> descriptors;
    std::vector<Timer> timers;
    size_t callbacks = 0;
    HostReferences references;
};

std::unique_ptr<Vst3EditorWindow> Vst3EditorWindow::open (Vst3Instance& instance, std::string& error)
{
    // createView returns a reference that belongs to the caller. It is released by hand until the
    // editor object below takes it over.
    auto* view = instance.getController().createView (Steinberg::Vst::ViewType::kEditor);

    if (view == nullptr)
    {
        error = "createView (\"editor\") gave no view";
        return nullptr;
    }

    if (view->isPlatformTypeSupported (Steinberg::kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
        view->release();
        error = "the view does not take an X11 window";
        return nullptr;
    }

    std::unique_ptr<Vst3EditorWindow> editor (new Vst3EditorWindow());
    // From here the editor owns the view, and an early return releases it through the destructor.
    editor->view = view;
    editor->display = XOpenDisplay (nullptr);

    if (editor->display == nullptr)
    {
        error = "no X display";
        return nullptr;
    }

    Steinberg::ViewRect size;

    // X does not accept a window of zero width or height, so a view without a usable size gets 400
    // by 300.
    if (view->getSize (&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
        size = { 0, 0, 400, 300 };

    editor->width = size.getWidth();
    editor->height = size.getHeight();
    editor->window = XCreateSimpleWindow (editor->display, DefaultRootWindow (editor->display), 0, 0,
                                          (unsigned int) editor->width, (unsigned int) editor->height, 0, 0, 0);
    XStoreName (editor->display, editor->window, "olvar-validate: VST3 editor");
    XMapWindow (editor->display, editor->window);
    // Waits until the server has created the window. The plug-in may use an X connection of its
    // own, on which the window id would otherwise not be known yet.
    XSync (editor->display, False);

    editor->frame = std::make_unique<HostPlugFrame> (*editor);
    // Must come before attached, during which the view may already ask the frame for its run loop
    // or for a new size.
    view->setFrame (editor->frame.get());

    if (view->attached (reinterpret_cast<void*> (editor->window), Steinberg::kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        error = "the view refused our X11 window";
        return nullptr;
    }

    return editor;
}

Vst3EditorWindow::~Vst3EditorWindow()
{
    // close() can have been called before, in which case this finds nothing left to do. The number
    // it returns is dropped here.
    close();
}

// Returns how many handlers and timers the view left registered after its removal; 0 means it took
// back all of them. Take the number from the first call, since a later one finds no view and gives
// 0.
size_t Vst3EditorWindow::close()
{
    size_t left = 0;

    if (view != nullptr)
    {
        if (frame != nullptr)
        {
            // The view leaves the window while window and frame still exist. The count is taken
            // after both calls, so registrations undone in either of them are not reported as
            // left.
            view->removed();
            view->setFrame (nullptr);
            left = frame->getNumRegistrations();
        }

        view->release();
        view = nullptr;
    }

    // Goes after the view's release, since the view was using it, and before the display that pump
    // serves it with.
    frame.reset();

    if (display != nullptr)
    {
        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
        display = nullptr;
        window = 0;
    }

    return left;
}

void Vst3EditorWindow::pump (int milliseconds)
{
    if (display == nullptr)
        return;

    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // Runs at least one round, so pump (0) still handles what is ready now.
    do
    {
        // The events are read and dropped, but they have to be read: left waiting, they would keep
        // the display's descriptor ready and poll would return at once each time.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (end - std::chrono::steady_clock::now());
        // Waits at most 10 ms in a round, and not past the end. With 3 ms left the round waits up
        // to 3 ms, and a negative remainder becomes 0.
        frame->serveOnce (ConnectionNumber (display), std::clamp (left, std::chrono::milliseconds (0), std::chrono::milliseconds (10)));
    }
    while (std::chrono::steady_clock::now() < end);
}

size_t Vst3EditorWindow::getNumRegistrations() const
{
    // The frame is gone after close(), so this gives 0 then. What the view left behind is told by
    // close()'s return value.
    return frame != nullptr ? frame->getNumRegistrations() : 0;
}

size_t Vst3EditorWindow::getNumCallbacks() const
{
    return frame != nullptr ? frame->getNumCallbacks() : 0;
}

// Called by the frame's resizeView before the view hears of its new size. The members keep the
// size as asked, while X gets at least 1 by 1 because it refuses an empty window.
void Vst3EditorWindow::resize (int newWidth, int newHeight)
{
    width = newWidth;
    height = newHeight;
    XResizeWindow (display, window, (unsigned int) std::max (1, width), (unsigned int) std::max (1, height));
    // Xlib buffers requests, so without this the new size might not be sent until pump next reads
    // events, after the view's onSize.
    XFlush (display);
}

} // namespace olvar::validate
