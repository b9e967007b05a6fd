/*
 * Turns a tool's raw arguments into text, answers help and version requests, and reads options one
 * at a time. ArgumentReader works as a cursor: next() loads one option or operand, and value(), or
 * a method built on it, then consumes that option's value, so it belongs between two calls of
 * next(). Reading problems are thrown as UsageError, while usageError() and failure() print a line
 * and return a status for the caller to exit with.
 */
#include "CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shellapi.h>
#endif

juce::StringArray commandLineArguments (int argc, char** argv)
{
    juce::StringArray arguments;

   #if JUCE_WINDOWS
    juce::ignoreUnused (argc, argv);
    int count = 0;

    if (auto* wide = CommandLineToArgvW (GetCommandLineW(), &count))
    {
        for (int i = 1; i < count; ++i)
            arguments.add (juce::String (wide[i]));

        // The array and its strings are one allocation that the caller must free, here after each
        // string has been copied.
        LocalFree (wide);
    }
   #else
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
   #endif

    return arguments;
}

//==============================================================================
ToolCommandLine::ToolCommandLine (juce::String toolName, juce::String usageText)
    : name (std::move (toolName)), usage (std::move (usageText))
{
}

juce::String ToolCommandLine::versionLine() const
{
    return name + " (Olvar) " OLVAR_VERSION_TEXT;
}

std::optional<int> ToolCommandLine::answerHelpOrVersion (const juce::StringArray& args) const
{
    for (const auto& arg : args)
    {
        // Past "--" everything is an operand, so a file named "--help" does not trigger the
        // answer.
        if (arg == "--")
            break;

        if (arg == "-h" || arg == "--help")
        {
            std::cout << usage << std::flush;
            return exitStatus::done;
        }

        if (arg == "--version")
        {
            std::cout << versionLine() << "\n" << std::flush;
            return exitStatus::done;
        }
    }

    return std::nullopt;
}

int ToolCommandLine::usageError (const juce::String& message) const
{
    std::cerr << name << ": " << message << "\n" << std::flush;
    return exitStatus::usage;
}

int ToolCommandLine::failure (const juce::String& message) const
{
    std::cerr << name << ": " << message << "\n" << std::flush;
    return exitStatus::failed;
}

//==============================================================================
namespace
{
// The whole text as a number: no blanks around it, nothing after it.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();

    // strtod would skip leading blanks; a value with blanks around it is a typo.
    if (utf8.empty() || juce::CharacterFunctions::isWhitespace (utf8[0]))
        return {};

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    // Each test catches a different input: "1e999" sets errno, "3dB" stops before the end, and
    // "inf" or "nan" parses fully but is not finite.
    if (errno != 0 || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return {};

    return value;
}

std::optional<long long> parseWholeNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();

    // This keeps out the leading blanks strtoll would skip. A lone "-" gets through, but then
    // nothing is converted and end stays at the start, so the test below rejects it.
    if (utf8.empty() || ! (juce::CharacterFunctions::isDigit (utf8[0]) || utf8[0] == '-' || utf8[0] == '+'))
        return {};

    char* end = nullptr;
    errno = 0;
    const auto value = std::strtoll (utf8.c_str(), &end, 10);

    if (errno != 0 || end != utf8.c_str() + utf8.size())
        return {};

    return value;
}
} // namespace

ArgumentReader::ArgumentReader (const juce::StringArray& arguments)
    : args (arguments)
{
}

bool ArgumentReader::next()
{
    // Clearing first keeps an "=value" nobody took from leaking into the next option.
    option.clear();
    operand.clear();
    inlineValue.reset();

    while (nextIndex < args.size())
    {
        const auto arg = args[nextIndex++];

        if (! optionsEnded && arg == "--")
        {
            optionsEnded = true;
            continue;
        }

        if (optionsEnded || ! arg.startsWith ("-") || arg == "-")
        {
            operand = arg;
            return true;
        }

        option = arg;

        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            // Only the first "=" splits: "--out=a=b" gives "--out" and "a=b". A single-dash "-o=a"
            // stays whole as the option's name.
            option = arg.upToFirstOccurrenceOf ("=", false, false);
            inlineValue = arg.fromFirstOccurrenceOf ("=", false, false);
        }

        return true;
    }

    return false;
}

juce::String ArgumentReader::value()
{
    // Taking the inline value also empties it, so a second call reads the following argument
    // instead.
    if (inlineValue.has_value())
        return *std::exchange (inlineValue, std::nullopt);

    if (nextIndex >= args.size())
        fail (option + " needs a value");

    return args[nextIndex++];
}

juce::String ArgumentReader::path()
{
    const auto text = value();

    if (text.isEmpty())
        fail (option + " needs a path");

    return text;
}

double ArgumentReader::number (double low, double high, const juce::String& rangeText)
{
    const auto text = value();
    const auto parsed = parseNumber (text);

    // Both bounds are allowed. fail() never returns, so parsed holds a number below.
    if (! parsed.has_value() || *parsed < low || *parsed > high)
        fail (option + " must be a number from " + rangeText + ", not '" + text + "'");

    return *parsed;
}

int64_t ArgumentReader::wholeNumber (int64_t low, int64_t high)
{
    const auto text = value();
    const auto parsed = parseWholeNumber (text);

    if (! parsed.has_value() || *parsed < low || *parsed > high)
        fail (option + " must be a whole number from " + juce::String (low) + " to " + juce::String (high) + ", not '"
              + text + "'");

    return *parsed;
}

void ArgumentReader::noValue() const
{
    // Only the "=" form can be caught here; in "--quick yes" the "yes" is later read as an
    // operand.
    if (inlineValue.has_value())
        fail (option + " takes no value");
}

void ArgumentReader::unknownOption() const
{
    fail ("unknown option '" + option + "' (see --help)");
}

void ArgumentReader::fail (const juce::String& message)
{
    throw UsageError { message };
}
