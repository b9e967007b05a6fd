// libFuzzer target: the state envelope a VST3 host hands to the component, through the built
// Olvar.vst3 (dlopen, GetPluginFactory, IComponent::setState), as a host restores a project.
//
// The input describes the envelope: byte 0 picks its form and the bypass flag, bytes 1-2 the
// length of the plug-in's block; the block follows (JUCE's private data, when chosen, is the
// wrapper's own bypass record).
// The envelope's sizes always agree with its bytes: JUCE 7.0.5's wrapper reads the VST2 bank
// header, its own trailer's size and its private ValueTree's counts without checking them
// against the stream (see README.md),
// which no plug-in code can guard, so inputs that would only exercise that are not made.
// OLVAR_FUZZ_RAW_ENVELOPE=1 hands the input over unchanged instead, to show those defects.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dlfcn.h>

using namespace Steinberg;
using Steinberg::Vst::IComponent;

namespace
{
// A host's memory stream: exactly the envelope's bytes, with its size known.
class Stream : public IBStream, public ISizeableStream
{
public:
    explicit Stream (std::vector<uint8_t> bytesIn) : bytes (std::move (bytesIn)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = static_cast<IBStream*> (this);
            addRef();
            return kResultOk;
        }

        if (FUnknownPrivate::iidEqual (iid, ISizeableStream::iid))
        {
            *object = static_cast<ISizeableStream*> (this);
            addRef();
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override { return --references; } // lives on the fuzzer's stack

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = (int32) std::min<int64> (std::max (numBytes, 0), (int64) bytes.size() - position);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, (size_t) n);
        position += n;

        if (numBytesRead != nullptr)
            *numBytesRead = n;

        return kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32* numBytesWritten) override
    {
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;

        return kResultFalse;
    }

    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : (int64) bytes.size();
        position = std::clamp<int64> (base + pos, 0, (int64) bytes.size());

        if (result != nullptr)
            *result = position;

        return kResultTrue;
    }

    tresult PLUGIN_API tell (int64* pos) override
    {
        if (pos != nullptr)
            *pos = position;

        return kResultOk;
    }

    tresult PLUGIN_API getStreamSize (int64& size) override
    {
        size = (int64) bytes.size();
        return kResultOk;
    }

    tresult PLUGIN_API setStreamSize (int64) override { return kResultFalse; }

private:
    std::vector<uint8_t> bytes;
    int64 position = 0;
    uint32 references = 1;
};

// An IBStream that collects what the component writes.
class Sink : public IBStream
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, IBStream::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *object = this;
            return kResultOk;
        }

        *object = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API read (void*, int32, int32* n) override { if (n != nullptr) *n = 0; return kResultFalse; }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        bytes.insert (bytes.end(), static_cast<uint8_t*> (buffer), static_cast<uint8_t*> (buffer) + numBytes);

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

    tresult PLUGIN_API seek (int64, int32, int64* r) override { if (r != nullptr) *r = (int64) bytes.size(); return kResultOk; }
    tresult PLUGIN_API tell (int64* p) override { if (p != nullptr) *p = (int64) bytes.size(); return kResultOk; }

    std::vector<uint8_t> bytes;
};

IComponent* component = nullptr;
std::vector<uint8_t> defaultState;
bool rawEnvelope = false;

[[noreturn]] void fail (const char* what)
{
    fprintf (stderr, "envelope fuzzer: %s\n", what);
    abort();
}

void putBigEndian (std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back ((uint8_t) (value >> shift));
}

bool startsWithEnvelopeMagic (const uint8_t* data, size_t size)
{
    return size >= 4 && (std::memcmp (data, "VstW", 4) == 0 || std::memcmp (data, "CcnK", 4) == 0 || std::memcmp (data, "VST3", 4) == 0);
}

// Byte 0: bit 0 bypass, bit 1 append JUCE's private data, bit 2 leave out the VST2 envelope.
std::vector<uint8_t> makeEnvelope (const uint8_t* data, size_t size)
{
    if (size < 3)
        return {};

    const auto form = data[0];
    const auto blockLength = std::min<size_t> ((size_t) data[1] | ((size_t) data[2] << 8), size - 3);
    const auto* block = data + 3;
    std::vector<uint8_t> chunk (block, block + blockLength);

    if ((form & 2) != 0)
    {
        // The wrapper's private data as it writes it (a ValueTree holding the bypass flag):
        // JUCE's ValueTree reader trusts the counts inside it (see README.md).
        const uint8_t privateData[] = { 'J', 'U', 'C', 'E', 'P', 'r', 'i', 'v', 'a', 't', 'e', 'D', 'a', 't', 'a', 0,
                                        1, 1, 'B', 'y', 'p', 'a', 's', 's', 0, 1, 1, (uint8_t) ((form & 1) != 0 ? 2 : 3), 0 };
        const auto privateLength = sizeof (privateData);
        chunk.insert (chunk.end(), privateData, privateData + privateLength);
        const auto length = (uint64_t) privateLength;
        for (int i = 0; i < 8; ++i)
            chunk.push_back ((uint8_t) (length >> (8 * i)));
        const char magic[] = "JUCEPrivateData";
        chunk.insert (chunk.end(), magic, magic + 15);
    }
    else if (chunk.size() >= 15 && std::memcmp (chunk.data() + chunk.size() - 15, "JUCEPrivateData", 15) == 0)
    {
        return {}; // a trailer whose size field is not ours to vouch for
    }

    if ((form & 4) != 0)
        return startsWithEnvelopeMagic (chunk.data(), chunk.size()) ? std::vector<uint8_t>() : chunk;

    std::vector<uint8_t> envelope;
    putBigEndian (envelope, 0x56737457); // "VstW"
    putBigEndian (envelope, 8);
    putBigEndian (envelope, 1);
    putBigEndian (envelope, form & 1);

    putBigEndian (envelope, 0x43636e4b); // "CcnK"
    putBigEndian (envelope, (uint32_t) (152 + chunk.size()));
    putBigEndian (envelope, 0x46424368); // "FBCh"
    putBigEndian (envelope, 2);
    putBigEndian (envelope, 0x5878626c); // "Xxbl"
    putBigEndian (envelope, JucePlugin_VersionCode);
    putBigEndian (envelope, 1);
    envelope.insert (envelope.end(), 128, 0);
    putBigEndian (envelope, (uint32_t) chunk.size());
    envelope.insert (envelope.end(), chunk.begin(), chunk.end());
    return envelope;
}

std::vector<uint8_t> currentState()
{
    Sink sink;
    if (component->getState (&sink) != kResultOk)
        fail ("getState failed");
    return sink.bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    setenv ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT, 1);
    setenv ("no_proxy", "*", 1);
    rawEnvelope = std::getenv ("OLVAR_FUZZ_RAW_ENVELOPE") != nullptr;

    auto* handle = dlopen (OLVAR_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        fail (dlerror());

    using Entry = bool (*) (void*);
    using GetFactory = IPluginFactory* (PLUGIN_API*)();
    auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));

    if (entry == nullptr || getFactory == nullptr || ! entry (handle))
        fail ("the bundle has no usable entry points");

    auto* factory = getFactory();
    const TUID componentId = { 'V', 'S', 'T', 'X', 'x', 'b', 'l', 'o', 'l', 'v', 'a', 'r', 0, 0, 0, 0 };
    void* object = nullptr;

    if (factory->createInstance (componentId, IComponent::iid, &object) != kResultOk || object == nullptr)
        fail ("no component");

    component = static_cast<IComponent*> (object);
    if (component->initialize (nullptr) != kResultOk)
        fail ("the component did not initialise");

    defaultState = currentState();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto envelope = rawEnvelope ? std::vector<uint8_t> (data, data + size) : makeEnvelope (data, size);

    if (envelope.empty() && ! rawEnvelope)
        return 0;

    // Back to the defaults first, so a crash reproduces from its input alone.
    {
        Stream reset (defaultState);
        component->setState (&reset);
    }

    Stream stream (std::move (envelope));
    component->setState (&stream);

    // What it now holds is a state it can write, and which reads back to itself.
    const auto first = currentState();
    Stream again (first);
    if (component->setState (&again) != kResultTrue)
        fail ("the component refused its own state");

    if (currentState() != first)
        fail ("the component's own state did not read back to itself");

    return 0;
}
