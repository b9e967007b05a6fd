// The built Olvar.vst3, opened the way a VST3 host opens it: the module's entry point, then
// GetPluginFactory.

#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
using Identifier = std::array<unsigned char, 16>;

// Copies the 16 bytes into a std::array, because a TUID is a raw char array: passed to a function
// it decays to a pointer, and == would compare addresses. The array gives EXPECT_EQ a byte
// comparison and lets ClassCase hold the ID by value.
Identifier toIdentifier (const TUID id)
{
    Identifier result {};
    std::memcpy (result.data(), id, result.size());
    return result;
}

// "VSTXxblolvar" and "VSEXxblolvar", then four zero bytes, as the SDK lays a class ID out in
// memory: byte for byte on Linux and macOS, as a COM GUID (first fields little-endian) on Windows.
const TUID componentTuid = INLINE_UID (0x56535458, 0x78626C6F, 0x6C766172, 0);
const TUID controllerTuid = INLINE_UID (0x56534558, 0x78626C6F, 0x6C766172, 0);
// The two identifiers are filled in declaration order from the TUIDs above, and classCases copies
// them in turn, so the three groups must keep this order.
const Identifier componentId = toIdentifier (componentTuid);
const Identifier controllerId = toIdentifier (controllerTuid);

// Stops at the first zero unit, so the unused tail of a fixed-size record field takes no part in
// the comparison; the text must therefore be terminated.
std::u16string fromUtf16 (const char16* text)
{
    return std::u16string (reinterpret_cast<const char16_t*> (text));
}

std::u16string widen (const std::string& text)
{
    return std::u16string (text.begin(), text.end());
}

// The module's entry and exit points differ by platform: Windows hosts call InitDll and ExitDll,
// Linux hosts ModuleEntry (with the module's handle) and ModuleExit.
#if JUCE_WINDOWS
const char* const entryPointName = "InitDll";
const char* const exitPointName = "ExitDll";

bool enterModule (void* entryPoint, void*) { return reinterpret_cast<bool (*)()> (entryPoint)(); }
#else
const char* const entryPointName = "ModuleEntry";
const char* const exitPointName = "ModuleExit";

bool enterModule (void* entryPoint, void* handle) { return reinterpret_cast<bool (*) (void*)> (entryPoint) (handle); }
#endif

// Owns the loaded module for one test. After construction, factory is non-null only if the library
// opened, both functions were found, the entry point returned true and the factory getter gave an
// object. The constructor reports nothing itself; the fixture's SetUp does the checking.
class Vst3Module
{
public:
    Vst3Module()
    {
        if (! library.open (OLVAR_VST3_MODULE))
            return;

        using GetFactory = IPluginFactory* (PLUGIN_API*)();

        auto* entry = library.getFunction (entryPointName);
        auto getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory"));
        exit = reinterpret_cast<Exit> (library.getFunction (exitPointName));

        // The evaluation order matters: the entry point is called only when both symbols exist,
        // and the factory is requested only after the entry point has returned true.
        if (entry != nullptr && getFactory != nullptr && enterModule (entry, library.getNativeHandle()))
            factory = getFactory();
    }

    ~Vst3Module()
    {
        // release() and exit() run code inside the module, so both come before the library member
        // is destroyed, which happens after this body. The factory goes first, while the module is
        // still initialised.
        if (factory != nullptr)
            factory->release();

        if (exit != nullptr)
            exit();
    }

    bool isOpen() const { return library.getNativeHandle() != nullptr; }

    // A successful query adds a reference that the caller must release. factory is used without a
    // null check, so call this only where SetUp has passed.
    template <typename Interface>
    Interface* query()
    {
        void* result = nullptr;
        return factory->queryInterface (Interface::iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    juce::DynamicLibrary library;
    IPluginFactory* factory = nullptr;

private:
    using Exit = bool (*)();
    Exit exit = nullptr;
};

// GoogleTest builds a new fixture for each test, so each one loads, enters and leaves the module
// on its own. A failed ASSERT in SetUp keeps the test body from running, which is why the tests
// use module.factory directly.
class Vst3FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isOpen()) << "cannot open " << OLVAR_VST3_MODULE;
        ASSERT_NE (module.factory, nullptr);
    }

    Vst3Module module;
};

struct ClassCase
{
    int index;
    const char* category;
    Identifier id;
};

const ClassCase classCases[] = { { 0, "Audio Module Class", componentId },
                                 { 1, "Component Controller Class", controllerId } };
} // namespace

TEST_F (Vst3FactoryTest, ExportsTheHostEntryPoints)
{
    for (const auto* symbol : { "GetPluginFactory", entryPointName, exitPointName })
        EXPECT_NE (module.library.getFunction (symbol), nullptr) << symbol;
}

TEST_F (Vst3FactoryTest, FactoryRecordNamesTheMaker)
{
    PFactoryInfo info {};
    ASSERT_EQ (module.factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "RAVEK-AUDIO");
    EXPECT_STREQ (info.url, OLVAR_MAKER_WEBSITE);
    EXPECT_STREQ (info.email, OLVAR_MAKER_EMAIL);
    EXPECT_EQ (info.flags, 16);
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);

    EXPECT_NE (module.factory->getFactoryInfo (nullptr), kResultOk);
}

TEST_F (Vst3FactoryTest, RegistersTheComponentAndTheController)
{
    ASSERT_EQ (module.factory->countClasses(), 2);

    auto* factory2 = module.query<IPluginFactory2>();
    auto* factory3 = module.query<IPluginFactory3>();
    ASSERT_NE (factory2, nullptr);
    ASSERT_NE (factory3, nullptr);

    for (const auto& c : classCases)
    {
        SCOPED_TRACE (c.category);

        PClassInfo info {};
        ASSERT_EQ (module.factory->getClassInfo (c.index, &info), kResultOk);
        EXPECT_STREQ (info.category, c.category);
        EXPECT_STREQ (info.name, "Olvar");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (toIdentifier (info.cid), c.id);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory2->getClassInfo2 (c.index, &info2), kResultOk);
        EXPECT_EQ (toIdentifier (info2.cid), c.id);
        EXPECT_STREQ (info2.category, c.category);
        EXPECT_STREQ (info2.name, "Olvar");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, "Fx");
        EXPECT_STREQ (info2.vendor, "RAVEK-AUDIO");
        EXPECT_STREQ (info2.version, OLVAR_VERSION_TEXT);
        // kVstVersionString comes from the SDK headers this test is compiled with, so the module
        // has to be built against the same SDK version to pass.
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (c.index, &infoW), kResultOk);
        EXPECT_EQ (toIdentifier (infoW.cid), c.id);
        EXPECT_STREQ (infoW.category, c.category);
        EXPECT_EQ (fromUtf16 (infoW.name), u"Olvar");
        EXPECT_EQ (infoW.classFlags, 0u);
        EXPECT_STREQ (infoW.subCategories, "Fx");
        EXPECT_EQ (fromUtf16 (infoW.vendor), u"RAVEK-AUDIO");
        EXPECT_EQ (fromUtf16 (infoW.version), widen (OLVAR_VERSION_TEXT));
        EXPECT_EQ (fromUtf16 (infoW.sdkVersion), widen (kVstVersionString));
    }

    factory3->release();
    factory2->release();
}

TEST_F (Vst3FactoryTest, RefusesMissingRecords)
{
    auto* factory3 = module.query<IPluginFactory3>();
    ASSERT_NE (factory3, nullptr);

    // The indices are valid, so the null record is the one reason to refuse. IPluginFactory3
    // derives from IPluginFactory2, which makes getClassInfo2 reachable through the same pointer.
    EXPECT_EQ (module.factory->getClassInfo (0, nullptr), kInvalidArgument);
    EXPECT_EQ (factory3->getClassInfo2 (1, nullptr), kInvalidArgument);
    EXPECT_EQ (factory3->getClassInfoUnicode (0, nullptr), kInvalidArgument);

    factory3->release();
}

TEST_F (Vst3FactoryTest, CreatesTheComponentButNothingForAnUnknownIdentifier)
{
    void* created = nullptr;
    // Shares its first eight bytes, VSTXxblo, with the component's ID where that is laid out byte
    // for byte, so a lookup comparing just a prefix would be caught.
    const char unknown[16] = { 'V', 'S', 'T', 'X', 'x', 'b', 'l', 'o', 't', 'h', 'e', 'r', 0, 0, 0, 0 };

    EXPECT_NE (module.factory->createInstance (unknown, Vst::IComponent::iid, &created), kResultOk);
    EXPECT_EQ (created, nullptr);

    ASSERT_EQ (module.factory->createInstance (reinterpret_cast<const char*> (componentId.data()),
                                               Vst::IComponent::iid, &created), kResultOk);
    ASSERT_NE (created, nullptr);

    auto* component = static_cast<Vst::IComponent*> (created);
    TUID controllerClass {};
    EXPECT_EQ (component->getControllerClassId (controllerClass), kResultOk);
    // This ID is how a host finds the controller that belongs to the component; it has to equal
    // the second registered class.
    EXPECT_EQ (toIdentifier (controllerClass), controllerId);
    component->release();
}
