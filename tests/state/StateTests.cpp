/*
 * Checks the saved settings in both directions: the exact bytes the processor writes, and what it
 * takes from sound, damaged and random blocks. Small helpers build a block from text, a length and
 * a magic number, each of which can be wrong on its own. The fixture sets values other than the
 * defaults and then starts counting notifications, so a test sees both what a restore changed and
 * what it told the host. One table of blocks serves two tests: one checks the resulting values,
 * the other that ignored blocks stay silent.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// What default settings must produce, character for character, including the single space between
// declaration and element. It is 98 characters long.
const std::string exampleText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbEnable=\"1\" dbMain=\"0.5\" dbPitch=\"0.5\"/>";

// A block with the given text; the length field defaults to the text's length.
juce::MemoryBlock makeBlock (const std::string& text, std::optional<int32_t> length = {}, uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    // writeInt stores the low byte first, so the default magic 0x21324356 appears as 56 43 32 21.
    out.writeInt ((int) magic);
    // Counts the text without the closing zero. A length passed in is written as it is while the
    // whole text still follows, which lets a case contradict itself.
    out.writeInt (length.value_or ((int32_t) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Puts the attributes into a single element behind the same declaration the processor writes.
std::string settingsText (const std::string& attributes, const std::string& tag = "MYPLUGINSETTINGS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + attributes + "/>";
}

struct Values
{
    bool enabled;
    float main;
    float pitch;
};

Values valuesOf (const OlvarAudioProcessor& processor)
{
    return { processor.enableParam->get(), processor.mainParam->get(), processor.pitchParam->get() };
}

// Amounts are passed as normalised values without conversion, which works because their range is 0
// to 1.
void setValues (OlvarAudioProcessor& processor, Values values)
{
    processor.enableParam->setValueNotifyingHost (values.enabled ? 1.0f : 0.0f);
    processor.mainParam->setValueNotifyingHost (values.main);
    processor.pitchParam->setValueNotifyingHost (values.pitch);
}

// Counts one per parameter, so a restore that changes all three adds 3.
struct NotificationCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};

// A processor with values that differ from every default, so a restore shows what it touched.
class StateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The values go in before the listener is added, so the counter still stands at 0 when a
        // test begins.
        setValues (processor, start);
        processor.addListener (&counter);
    }

    // The counter is declared after the processor and so destroyed before it; unhooking it here
    // keeps the processor from holding a dead listener.
    void TearDown() override { processor.removeListener (&counter); }

    void restore (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Differs from the defaults on, 0.5 and 0.5 in each value.
    const Values start { false, 0.25f, 0.75f };
    OlvarAudioProcessor processor;
    NotificationCounter counter;
};
} // namespace

TEST (StateWrite, DefaultsGiveTheExact107ByteBlock)
{
    OlvarAudioProcessor processor;
    juce::MemoryBlock block;
    block.append ("stale", 5); // replaced, not appended to
    processor.getStateInformation (block);

    // 4 bytes of magic, 4 of length, 98 of text and the closing zero make 107.
    ASSERT_EQ (block.getSize(), 107u);
    EXPECT_EQ (block, makeBlock (exampleText));

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const uint8_t header[] = { 0x56, 0x43, 0x32, 0x21, 0x62, 0x00, 0x00, 0x00 };
    EXPECT_EQ (std::memcmp (bytes, header, sizeof (header)), 0);
    EXPECT_EQ (bytes[106], 0);
}

// Reads the block with JUCE's own function instead of the processor's restore, so a mistake made
// equally in writing and reading cannot hide.
TEST (StateWrite, WritesTheSwitchAsOneDigitAndAmountsThatReadBack)
{
    OlvarAudioProcessor processor;
    setValues (processor, { false, 0.123f, 1.0f });

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getStringAttribute ("dbEnable"), "0");
    // Exact on purpose: the text must carry enough digits to give back the same float.
    EXPECT_EQ ((float) xml->getDoubleAttribute ("dbMain"), 0.123f);
    EXPECT_EQ (xml->getStringAttribute ("dbPitch"), "1.0");
}

TEST_F (StateTest, RoundTripRestoresTheValuesAndASecondRestoreSendsNothing)
{
    OlvarAudioProcessor source;
    // All three values differ from the fixture's start, which is why the first restore must send
    // exactly three changes.
    setValues (source, { true, 0.877f, 0.031f });
    juce::MemoryBlock block;
    source.getStateInformation (block);

    restore (block);
    const auto restored = valuesOf (processor);
    EXPECT_TRUE (restored.enabled);
    // Compared with what the source holds after snapping, not with the literal given to it.
    EXPECT_EQ (restored.main, source.mainParam->get());
    EXPECT_EQ (restored.pitch, source.pitchParam->get());
    EXPECT_EQ (counter.changes, 3);

    // The second restore finds equal values, so the count must stay at 3 instead of rising to 6.
    restore (block);
    EXPECT_EQ (counter.changes, 3) << "an unchanged restore notified the host";

    juce::MemoryBlock again;
    processor.getStateInformation (again);
    // Saving what was restored gives the same bytes, so repeated saving and loading cannot drift.
    EXPECT_EQ (again, block);
}

namespace
{
// A block and the three values expected after restoring it; where it must be ignored, these are
// the starting values.
struct BlockCase
{
    const char* name;
    juce::MemoryBlock block;
    bool enabled;
    float main;
    float pitch;
};

void PrintTo (const BlockCase& c, std::ostream* os) { *os << c.name; }

// Starting from off, 0.25, 0.75.
std::vector<BlockCase> blockCases()
{
    const auto full = settingsText ("dbEnable=\"1\" dbMain=\"0.6\" dbPitch=\"0.4\"");
    // On, 0.6 and 0.4 all differ from the start, so any part of a broken block that gets through
    // is visible.
    const auto fullBlock = makeBlock (full);

    // A block counts as a whole: an error after the settings leaves even a readable dbMain unused.
    // "tooShort" keeps the 8 header bytes and no text. A length of 20 cuts the text inside the
    // declaration, so it is refused, while a length of 1000 is accepted and the text ends where
    // the data does.
    return {
        { "tooShort", juce::MemoryBlock (fullBlock.getData(), 8), false, 0.25f, 0.75f },
        { "empty", juce::MemoryBlock(), false, 0.25f, 0.75f },
        { "wrongMagic", makeBlock (full, {}, 0x21324357), false, 0.25f, 0.75f },
        { "zeroLength", makeBlock (full, 0), false, 0.25f, 0.75f },
        { "negativeLength", makeBlock (full, -5), false, 0.25f, 0.75f },
        { "lengthBeyondData", makeBlock (full, 1000), true, 0.6f, 0.4f },
        { "lengthCutsTheText", makeBlock (full, 20), false, 0.25f, 0.75f },
        { "textStartsWithZero", makeBlock (std::string (1, '\0') + full), false, 0.25f, 0.75f },
        { "notXml", makeBlock ("dbEnable=1 dbMain=0.6"), false, 0.25f, 0.75f },
        { "wrongTag", makeBlock (settingsText ("dbEnable=\"1\" dbMain=\"0.6\" dbPitch=\"0.4\"", "SETTINGS")), false, 0.25f, 0.75f },
        { "tagInOtherCase", makeBlock (settingsText ("dbEnable=\"1\" dbMain=\"0.6\" dbPitch=\"0.4\"", "myPluginSettings")), true, 0.6f, 0.4f },
        { "attributeInOtherCase", makeBlock (settingsText ("dbEnable=\"1\" DBMAIN=\"0.6\" dbPitch=\"0.4\"")), true, 0.25f, 0.4f },
        { "onlyPitch", makeBlock (settingsText ("dbPitch=\"0.1\"")), false, 0.25f, 0.1f },
        { "nonNumericValues", makeBlock (settingsText ("dbEnable=\"yes\" dbMain=\"loud\" dbPitch=\"high\"")), false, 0.0f, 0.0f },
        { "switchAtPointThree", makeBlock (settingsText ("dbEnable=\"0.3\"")), true, 0.25f, 0.75f },
        { "switchAtZero", makeBlock (settingsText ("dbEnable=\"0\"")), false, 0.25f, 0.75f },
        { "valuesOutOfRange", makeBlock (settingsText ("dbMain=\"7\" dbPitch=\"-2\"")), false, 1.0f, 0.0f },
        { "valueBetweenSteps", makeBlock (settingsText ("dbMain=\"0.12345\"")), false, 0.123f, 0.75f },
        { "notANumber", makeBlock (settingsText ("dbEnable=\"nan\" dbMain=\"nan\" dbPitch=\"NaN\"")), false, 0.0f, 0.0f },
        { "infinities", makeBlock (settingsText ("dbMain=\"inf\" dbPitch=\"-inf\"")), false, 1.0f, 0.0f },
        { "instructionInsideAnElement", makeBlock ("<E><?" "?>>"), false, 0.25f, 0.75f }, // hung JUCE's parser
        { "instructionAfterTheSettings", makeBlock (settingsText ("dbMain=\"0.6\"") + "<?x?>"), false, 0.25f, 0.75f },
        { "duplicateAttributeUsesTheFirst", makeBlock (settingsText ("dbMain=\"0.2\" dbMain=\"0.9\"")), false, 0.2f, 0.75f },
        { "accentedTextIsValid", makeBlock (settingsText ("dbMain=\"0.2\" note=\"caf\xc3\xa9\"")), false, 0.2f, 0.75f },
        // Found by fuzzing: JUCE's parser read past a character cut off by the end of the text.
        { "textEndsInACutCharacter", makeBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS dbMain=\"0.6\xe2"), false, 0.25f, 0.75f },
        // Found by fuzzing: JUCE's parser stepped over the end of text ending in "&#x".
        { "textEndsInAnOpenReference", makeBlock ("<MYPLUGINSETTINGS dbMain=\"0.6\">&#x"), false, 0.25f, 0.75f },
        { "attributeEndsInAnOpenReference", makeBlock ("<MYPLUGINSETTINGS dbMain=\"0.6\" note=\"&#x4"), false, 0.25f, 0.75f },
        { "closedReferencesAreValid", makeBlock (settingsText ("dbMain=\"0.2\" note=\"&#x41;&#66;\"")), false, 0.2f, 0.75f },
        { "invalidUtf8", makeBlock (settingsText ("dbMain=\"0.6\" note=\"\xe9t\xe9\"")), false, 0.25f, 0.75f },
    };
}
} // namespace

// Takes the parameter from WithParamInterface, because TestWithParam would bring in a second Test
// base beside StateTest's.
class StateBlockTest : public StateTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P (StateBlockTest, RestoresWhatTheBlockHolds)
{
    const auto& c = GetParam();
    restore (c.block);

    const auto values = valuesOf (processor);
    EXPECT_EQ (values.enabled, c.enabled);
    EXPECT_FLOAT_EQ (values.main, c.main);
    EXPECT_FLOAT_EQ (values.pitch, c.pitch);
}

INSTANTIATE_TEST_SUITE_P (Blocks, StateBlockTest, ::testing::ValuesIn (blockCases()),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (StateTest, IgnoredBlocksSendNothingToTheHost)
{
    // Picks the cases whose expected values equal the start. That includes a valid block such as
    // "switchAtZero", which must be silent because it changes nothing. All run on one processor,
    // so the count covers them together.
    for (const auto& c : blockCases())
        if (c.enabled == start.enabled && c.main == start.main && c.pitch == start.pitch)
            restore (c.block);

    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (valuesOf (processor).main, start.main);
}

TEST_F (StateTest, RandomBlocksNeverLeaveAParameterOutOfRange)
{
    // A fixed seed, so the round number in a failure message leads back to the same bytes.
    std::mt19937 random (20261211);
    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    // The failed assertion leaves only this lambda; the rounds after it still run.
    const auto check = [this] (const char* kind, int round)
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            // Finite is asked for separately so that the intent is plain; a NaN would also fail
            // both comparisons.
            ASSERT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f)
                << kind << " round " << round << ": " << parameter->getName (100) << " = " << value;
        }
    };

    // The processor is not reset between rounds, so each restore starts from whatever the previous
    // ones left.
    for (int round = 0; round < 3000; ++round)
    {
        // Pure noise, then a valid block with some bytes changed.
        juce::MemoryBlock noise ((size_t) (random() % 200));

        for (size_t i = 0; i < noise.getSize(); ++i)
            noise[i] = (char) random();

        restore (noise);
        check ("noise", round);

        // A fresh copy each round, so damage does not pile up and most of the block stays
        // readable.
        juce::MemoryBlock mutated (valid);

        // Between 1 and 6 writes; two may hit the same byte, or write the value already there.
        for (int flips = 1 + (int) (random() % 6); flips > 0; --flips)
            mutated[random() % mutated.getSize()] = (char) random();

        restore (mutated);
        check ("mutated", round);
    }
}
