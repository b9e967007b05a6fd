// olvar-validate's state group: random settings round-tripped through another instance, which
// must give identical bytes (through the host and the processor), and random, cut and damaged
// blocks, which must leave every parameter in range (through the processor and through the
// host's state interface).
#include "Groups.h"
#include "Hosting.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "Random.h"
#include "Runner.h"

#include <cstring>

namespace olvar::validate
{
namespace
{
juce::MemoryBlock hostState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock block;
    instance.getStateInformation (block);
    return block;
}

// The component's own bytes inside the host's saved state (JUCE's host stores them in XML).
juce::MemoryBlock componentState (const juce::MemoryBlock& host)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize()))
        if (auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

// The host's state with the component's bytes replaced: what a host hands back from its project file.
juce::MemoryBlock withComponentState (const juce::MemoryBlock& host, const juce::MemoryBlock& component)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (host.getData(), (int) host.getSize());
    juce::MemoryBlock result;

    if (xml == nullptr)
        return result;

    if (auto* element = xml->getChildByName ("IComponent"))
    {
        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());
    }

    juce::AudioProcessor::copyXmlToBinary (*xml, result);
    return result;
}

juce::MemoryBlock randomBytes (int size)
{
    juce::MemoryBlock block ((size_t) size);

    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) uniformInt (0, 255);

    return block;
}

// A random block, a truncated copy of a valid one, or (when flips are allowed) a copy with
// some bytes changed.
juce::MemoryBlock mangled (const juce::MemoryBlock& valid, bool allowFlips = true)
{
    juce::MemoryBlock block (valid);

    switch (uniformInt (0, allowFlips ? 3 : 1))
    {
        case 0: return randomBytes (uniformInt (0, 300));
        case 1: block.setSize ((size_t) uniformInt (0, (int) block.getSize())); return block;
        default:
            for (int i = uniformInt (1, 6); i > 0 && block.getSize() > 0; --i)
                block[(size_t) uniformInt (0, (int) block.getSize() - 1)] = (char) uniformInt (0, 255);
            return block;
    }
}

// The component's bytes mangled as a damaged project file gives them to the host. JUCE's wrapper
// trusts the sizes written in the VST2 bank header and in its own trailer (see fuzz/README.md),
// so an envelope keeps its header and sizes consistent with its bytes: only what the wrapper
// hands on is mangled.
juce::MemoryBlock mangledComponentState (const juce::MemoryBlock& component)
{
    constexpr size_t bankHeader = 16 + 160;
    constexpr size_t trailer = 64;
    auto bytes = mangled (component);

    // A same-sized block keeps JUCE's trailer (magic and size) intact.
    if (bytes.getSize() == component.getSize())
        bytes.copyFrom (static_cast<const char*> (component.getData()) + component.getSize() - trailer,
                        (int) (component.getSize() - trailer), trailer);

    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), component.getData(), 4) != 0)
        return bytes;

    if (bytes.getSize() < bankHeader)
    {
        bytes.setSize (0);
        return bytes;
    }

    bytes.copyFrom (component.getData(), 0, bankHeader);
    const auto bankSize = juce::ByteOrder::swapIfLittleEndian ((uint32_t) (bytes.getSize() - 24));
    const auto chunkSize = juce::ByteOrder::swapIfLittleEndian ((uint32_t) (bytes.getSize() - bankHeader));
    bytes.copyFrom (&bankSize, 16 + 4, 4);
    bytes.copyFrom (&chunkSize, 16 + 156, 4);

    // A cut block loses JUCE's trailer.
    if (bytes.getSize() != component.getSize() && std::memcmp (static_cast<const char*> (bytes.getData()) + bytes.getSize() - 15, "JUCEPrivateData", 15) == 0)
        bytes.setSize (bytes.getSize() - 1);

    return bytes;
}

std::string parametersOutOfRange (juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        const auto v = p->getValue();

        if (! (v >= 0.0f && v <= 1.0f))
            return describe (p->getName (20), " = ", v);
    }

    return {};
}

void checkHostRoundTrip (juce::AudioPluginInstance& instance, juce::AudioPluginInstance& other)
{
    Case test ("host-round-trip-identical-bytes");

    for (int round = 0; round < 100; ++round)
    {
        for (auto* p : ownParameters (instance))
            p->setValueNotifyingHost (randomParameterValue());

        pumpMessages (0);
        const auto first = hostState (instance);
        other.setStateInformation (first.getData(), (int) first.getSize());
        pumpMessages (0);
        const auto second = hostState (other);
        instance.setStateInformation (first.getData(), (int) first.getSize());
        const auto third = hostState (instance);

        test.check (componentState (first) == componentState (second),
                    describe ("round ", round, ": the component state differs after set/get in another instance"));
        test.check (first == third, describe ("round ", round, ": get, set, get gave different host bytes"));

        // The switch travels as on or off, whatever value the host set it to.
        for (auto* p : ownParameters (instance))
        {
            const auto there = findParameter (other, p->getName (20))->getValue();
            const auto travelled = p->getNumSteps() == 2 ? (there >= 0.5f) == (p->getValue() >= 0.5f)
                                                         : std::abs (there - p->getValue()) <= 1.0e-6f;
            test.check (travelled, describe ("round ", round, ": ", p->getName (20), " is ", there, " after set state, not ", p->getValue()));
        }
    }
}

void checkInProcessRoundTrip()
{
    Case test ("in-process-round-trip-identical-bytes");
    OlvarAudioProcessor a, b;

    for (int round = 0; round < 200; ++round)
    {
        for (auto* p : a.getParameters())
            p->setValueNotifyingHost (randomParameterValue());

        juce::MemoryBlock first, second, third;
        a.getStateInformation (first);
        b.setStateInformation (first.getData(), (int) first.getSize());
        b.getStateInformation (second);
        a.setStateInformation (first.getData(), (int) first.getSize());
        a.getStateInformation (third);
        test.check (first == second && first == third, describe ("round ", round, ": state bytes changed through set/get"));
    }
}

void checkInProcessDamagedBlocks()
{
    Case test ("in-process-random-and-truncated-blocks");
    OlvarAudioProcessor processor;
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    for (int round = 0; round < 5000; ++round)
    {
        const auto block = mangled (valid);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto problem = parametersOutOfRange (processor);
        test.check (problem.empty(), describe ("round ", round, ": ", problem));

        juce::MemoryBlock after;
        processor.getStateInformation (after);
        test.check (after.getSize() > 9, describe ("round ", round, ": no state written after a bad block"));
    }
}

// Whole host blobs cut or replaced, and the component's bytes mangled inside a well-formed host blob.
void checkHostDamagedBlocks (juce::AudioPluginInstance& instance, const Options& options)
{
    Case test ("host-random-and-truncated-blocks");
    const auto valid = hostState (instance);
    const auto component = componentState (valid);

    for (int round = 0; round < (options.quick ? 300 : 2000); ++round)
    {
        const auto block = round % 2 == 0 ? mangled (valid, false) : withComponentState (valid, mangledComponentState (component));
        instance.setStateInformation (block.getData(), (int) block.getSize());
        pumpMessages (0);
        const auto problem = parametersOutOfRange (instance);
        test.check (problem.empty(), describe ("round ", round, ": ", problem));
    }

    // Still works afterwards.
    instance.setStateInformation (valid.getData(), (int) valid.getSize());
    test.check (componentState (hostState (instance)) == component, "the valid state did not restore after the bad ones");
}
} // namespace

void groupState (const Options& options)
{
    auto instance = loadPlugin();
    auto other = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr && other != nullptr, "cannot load the plug-in"))
        return;

    checkHostRoundTrip (*instance, *other);
    checkInProcessRoundTrip();
    checkInProcessDamagedBlocks();
    checkHostDamagedBlocks (*instance, options);
}

} // namespace olvar::validate
