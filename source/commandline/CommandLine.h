#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

// The program's arguments (without its name) as text. POSIX hands them over as UTF-8 bytes;
// Windows hands main() its arguments in the ANSI code page, which cannot hold every file name,
// so there they are read again from the UTF-16 command line.
juce::StringArray commandLineArguments (int argc, char** argv);

// How every Olvar tool answers its command line: --help prints the usage on stdout and
// --version the version, both exiting 0; a usage error (an unknown option, a missing or bad
// value) is one line on stderr naming the option and the reason, exiting 2; a failure of the
// work itself exits 1.
namespace exitStatus
{
constexpr int done = 0, failed = 1, usage = 2;
}

// A usage error, thrown by ArgumentReader; the message names the option and the reason.
struct UsageError
{
    juce::String message;
};

class ToolCommandLine
{
public:
    ToolCommandLine (juce::String toolName, juce::String usageText);

    const juce::String& getName() const { return name; }

    // "olvar-render (Olvar) 1.1.0": the tool, the product and the project's version.
    juce::String versionLine() const;

    // When the arguments (before any "--") ask for --help (-h) or --version, prints the answer on
    // stdout and gives the exit status.
    std::optional<int> answerHelpOrVersion (const juce::StringArray& args) const;

    // "TOOL: message" on stderr; the exit status of a usage error or of failed work.
    int usageError (const juce::String& message) const;
    int failure (const juce::String& message) const;

private:
    juce::String name, usage;
};

// Reads arguments as every tool takes them: options as "--name value" or "--name=value",
// flags without a value, and operands (what does not start with '-', "-" itself, and
// everything after "--"). Each problem is thrown as a UsageError.
class ArgumentReader
{
public:
    explicit ArgumentReader (const juce::StringArray& args);

    // Moves to the next argument; false when none is left.
    bool next();

    bool isOption() const { return option.isNotEmpty(); }
    const juce::String& getOption() const { return option; }
    const juce::String& getOperand() const { return operand; }

    // The option's value, taken from "=value" or the next argument (which may start with '-',
    // as a negative number does).
    juce::String value();
    juce::String path();
    double number (double low, double high, const juce::String& rangeText);
    int64_t wholeNumber (int64_t low, int64_t high);

    // For a flag: "--quick=yes" is an error.
    void noValue() const;

    [[noreturn]] void unknownOption() const;
    [[noreturn]] static void fail (const juce::String& message);

private:
    juce::StringArray args;
    int nextIndex = 0;
    bool optionsEnded = false;
    juce::String option, operand;
    std::optional<juce::String> inlineValue;
};
