// olvar-validate's text group: fuzzed text through getValueForText (always a value in 0..1) and
// getText (reads back to the value), through the host and in process.
#include "Groups.h"
#include "Hosting.h"
#include "PluginProcessor.h"
#include "Random.h"
#include "Runner.h"

#include <iostream>

namespace olvar::validate
{
namespace
{
juce::String randomText()
{
    static const char* const pieces[] = { "0", "1", "0.5", "-", "+", ".", "e", "E", "308", "-1e308", "1e-320", "nan", "NaN",
                                          "inf", "-inf", "Infinity", "on", "Off", "ON", "true", "%", " ", "\t", "dB", "0x1p3",
                                          "99999999999999999999", "1,5", "\xc3\xa9", "\xe2\x88\x9e", "\xf0\x9f\x8e\xb5", "" };
    juce::String text;
    const auto count = uniformInt (0, 6);

    for (int i = 0; i < count; ++i)
    {
        if (uniformInt (0, 4) == 0)
            text += juce::String::charToString ((juce::juce_wchar) uniformInt (1, 0x10FFFF) & 0x1FFFFF);
        else
            text += juce::String::fromUTF8 (pieces[uniformInt (0, (int) std::size (pieces) - 1)]);
    }

    return text;
}

// One case per parameter. Gives how many fuzzed texts read as NaN.
int checkParameterText (juce::AudioProcessorParameter& parameter, const std::string& where)
{
    Case test (where + "/" + parameter.getName (20).toStdString());
    const auto isSwitch = parameter.getNumSteps() == 2;
    int nanTexts = 0;

    for (int i = 0; i < 400; ++i)
    {
        const auto value = i < 3 ? (float) i * 0.5f : randomParameterValue();
        const auto maxLength = uniformInt (0, 3) == 0 ? uniformInt (0, 4) : 1024;
        const auto text = parameter.getText (value, maxLength);

        test.check (maxLength == 0 || text.length() <= juce::jmax (maxLength, 128),
                    describe ("getText(", value, ", ", maxLength, ") gave ", text.length(), " characters"));

        if (maxLength == 1024)
        {
            // The full text reads back as (nearly) the same value: the float texts show the value
            // snapped to its 0.001 step with two decimals.
            const auto back = parameter.getValueForText (text);
            test.check (isSwitch ? (back >= 0.5f) == (value >= 0.5f) : std::abs (back - value) <= 0.0056f,
                        describe ("\"", text, "\" for ", value, " reads back as ", back));
        }

        const auto fuzzed = randomText();
        const auto read = parameter.getValueForText (fuzzed);

        // JUCE's default parsing (which the plug-in keeps) turns text reading "nan" into NaN; the
        // automation group checks that such a value from the host does no harm.
        if (std::isnan (read) && std::isnan (fuzzed.getFloatValue()))
            ++nanTexts;
        else
            test.check (std::isfinite (read) && read >= 0.0f && read <= 1.0f,
                        describe ("getValueForText(\"", fuzzed, "\") gave ", read));
    }

    return nanTexts;
}
} // namespace

void groupText (const Options&)
{
    auto instance = loadPlugin();

    if (Case test ("load"); ! test.check (instance != nullptr, "cannot load the plug-in"))
        return;

    int nanTexts = 0;

    for (auto* parameter : ownParameters (*instance))
        nanTexts += checkParameterText (*parameter, "hosted");

    OlvarAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
        nanTexts += checkParameterText (*parameter, "in-process");

    std::cout << "  " << nanTexts << " fuzzed texts read as NaN (JUCE's default parsing of \"nan...\")\n";
}

} // namespace olvar::validate
