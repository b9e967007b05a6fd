// olvar-render's command line: parsing and the help text.
#include "Options.h"

#include "AudioFormats.h"
#include "CommandLine.h"

#include <algorithm>

namespace olvar::render
{
namespace
{
// The output keeps its input's format (the demo's is WAV), so its name must say that format.
void checkOutputFormat (const Options& options)
{
    // A default-made File stands for an option that was not given. With several inputs there is no
    // single format to compare with, and checkCombinations has already refused -o/--output for
    // them.
    if (options.output == juce::File() || options.inputs.size() > 1)
        return;

    auto& formats = audioFormats();
    // Both extensions are looked up in the same manager, so equal pointers mean the same format:
    // an output named .aif is accepted for an input named .aiff.
    const auto* format = options.hasInput() ? formats.findFormatForFileExtension (options.inputs[0].getFileExtension())
                                            : formats.findFormatForFileExtension (".wav");

    // An input of an unknown format fails with its own message when its turn comes.
    if (format == nullptr || formats.findFormatForFileExtension (options.output.getFileExtension()) == format)
        return;

    ArgumentReader::fail ("-o/--output " + options.output.getFileName() + " must be a " + shortName (format->getFormatName())
                          + " file (" + format->getFileExtensions().joinIntoString (", ") + "), like the "
                          + (options.hasInput() ? "input" : "demo"));
}

// Which options were given, for the checks on their combinations.
struct Given
{
    // The values in Options cannot tell this: --level 0.5 leaves the same number as giving
    // nothing. Options that no combination check asks about this way need no flag.
    bool level = false, readout = false, rate = false, length = false;
};

// --plugin, -o/--output, --output-dir, --plot: false when the option is none of them.
bool readPathOption (ArgumentReader& reader, const juce::String& name, const juce::File& currentFolder, Options& options)
{
    // The option's value is read only in the branch that matches, so a false return leaves the
    // reader where it was for the next function to try. Relative paths are taken from
    // currentFolder, absolute ones stand as they are, and a repeated option keeps its last value.
    if (name == "--plugin")
        options.plugin = currentFolder.getChildFile (reader.path());
    else if (name == "--output" || name == "-o")
        options.output = currentFolder.getChildFile (reader.path());
    else if (name == "--output-dir")
        options.outputFolder = currentFolder.getChildFile (reader.path());
    else if (name == "--plot")
        options.plot = currentFolder.getChildFile (reader.path());
    else
        return false;

    return true;
}

// Letter case does not matter, so "ON" and "True" work, while the error message quotes the word as
// it was typed. The function ends without a return after fail, so it relies on fail throwing.
bool readEnable (ArgumentReader& reader)
{
    const auto value = reader.value();
    const auto word = value.toLowerCase();

    if (word == "on" || word == "1" || word == "true")
        return true;

    if (word == "off" || word == "0" || word == "false")
        return false;

    ArgumentReader::fail ("--enable must be on or off, not '" + value + "'");
}

// The plug-in's settings: false when the option is none of them.
bool readSettingOption (ArgumentReader& reader, const juce::String& name, Options& options, Given& given)
{
    if (name == "--enable")
    {
        options.enable = readEnable (reader);
    }
    else if (name == "--level")
    {
        options.level = reader.number (0.0, 1.0, "0 to 1");
        given.level = true;
    }
    else if (name == "--readout")
    {
        // The readout is turned into the level at once, so nothing later needs to know which of
        // the two was given: -100 becomes 0, 0 becomes 0.5 and +50 becomes (50 + 100) / 200 =
        // 0.75. It writes the same field as --level, which is why both are flagged and
        // checkCombinations refuses the pair.
        options.level = (reader.number (-100.0, 100.0, "-100 to +100") + 100.0) / 200.0;
        given.readout = true;
    }
    else if (name == "--pitch")
    {
        options.pitch = reader.number (0.0, 1.0, "0 to 1");
    }
    else
    {
        return false;
    }

    return true;
}

// How the render runs and what the demo is: false when the option is none of these.
bool readRenderOption (ArgumentReader& reader, const juce::String& name, Options& options, Given& given)
{
    if (name == "--match-loudness")
    {
        // These switches take no value, so noValue comes before the setting is changed.
        reader.noValue();
        options.matchLoudness = true;
    }
    else if (name == "--no-plot")
    {
        reader.noValue();
        options.drawPlot = false;
    }
    else if (name == "--no-loudness")
    {
        reader.noValue();
        options.measureLoudness = false;
    }
    else if (name == "--jobs" || name == "-j")
    {
        // The range keeps the number small enough for the cast to int to lose nothing; the same
        // holds for the block size and the rate below.
        options.jobs = (int) reader.wholeNumber (1, maxJobs);
    }
    else if (name == "--precision")
    {
        const auto value = reader.value();

        // Compared exactly, unlike the words of --enable: "Double" is refused.
        if (value != "single" && value != "double")
            ArgumentReader::fail ("--precision must be single or double, not '" + value + "'");

        options.doublePrecision = value == "double";
    }
    else if (name == "--block-size")
    {
        options.blockSize = (int) reader.wholeNumber (1, 65536);
    }
    else if (name == "--rate")
    {
        options.demoRate = (int) reader.wholeNumber (8000, 384000);
        // The flag, not the value, is what checkCombinations looks at, so --rate with an input
        // file is refused even when it names that file's own rate.
        given.rate = true;
    }
    else if (name == "--length")
    {
        options.demoSeconds = reader.number (0.1, 600.0, "0.1 to 600 seconds");
        given.length = true;
    }
    else
    {
        return false;
    }

    return true;
}

// Runs once the whole command line is read, since options and inputs may come in any order and a
// conflict may show only at the last argument. The first conflict found is the one reported.
void checkCombinations (const Options& options, const Given& given)
{
    if (given.level && given.readout)
        ArgumentReader::fail ("give the main amount once: --level or --readout, not both");

    // A file is processed at its own rate and length; silently ignoring these would mislead.
    if (options.hasInput() && (given.rate || given.length))
        ArgumentReader::fail (juce::String (given.rate ? "--rate" : "--length") + " applies to the demo only; a file keeps its own");

    // One path for several renders would hold only the last of them.
    const auto severalInputs = options.inputs.size() > 1 || (options.hasInput() && options.inputs[0].isDirectory());

    // A single folder counts as several inputs, even if it holds one file, because what it holds
    // is not looked at here. When both --output and --plot are given, the message names --output.
    if (severalInputs && (options.output != juce::File() || options.plot != juce::File()))
        ArgumentReader::fail (juce::String (options.output != juce::File() ? "-o/--output" : "--plot")
                              + " names one file, so it takes one input file (got "
                              + (options.inputs.size() > 1 ? juce::String (options.inputs.size()) : juce::String ("a folder"))
                              + "); without it each output goes next to its input, or under --output-dir");

    if (options.output != juce::File() && options.outputFolder != juce::File())
        ArgumentReader::fail ("give -o/--output or --output-dir, not both");

    if (! options.drawPlot && options.plot != juce::File())
        ArgumentReader::fail ("give --plot or --no-plot, not both");

    // Matching finds its gain from the integrated loudness of input and output, so without
    // measurement it has nothing to work from.
    if (! options.measureLoudness && options.matchLoudness)
        ArgumentReader::fail ("--match-loudness measures loudness, so it cannot be given with --no-loudness");

    // Comes last because it looks at one input only; by now an output path together with several
    // files or a folder has been refused.
    checkOutputFormat (options);
}
} // namespace

// Each argument is either an input or an option offered to the three readers in turn. Errors leave
// as a UsageError, which main turns into the usage exit, so a returned Options has passed every
// check here.
Options parseOptions (const juce::StringArray& args, const juce::File& currentFolder, int availableCores)
{
    Options options;
    // Set before the loop so that --jobs can replace it. The clamp keeps the default within the
    // range --jobs accepts: a count of 0 becomes 1, and one above maxJobs becomes maxJobs.
    options.jobs = std::clamp (availableCores, 1, maxJobs);
    ArgumentReader reader (args);
    Given given;

    while (reader.next())
    {
        if (! reader.isOption())
        {
            // An empty name, as from an unset shell variable in quotes, would resolve to the
            // current folder itself and render everything under it.
            if (reader.getOperand().isEmpty())
                ArgumentReader::fail ("the input file name is empty");

            options.inputs.add (currentFolder.getChildFile (reader.getOperand()));
            continue;
        }

        const auto& name = reader.getOption();

        // The readers are tried until one returns true, and the rest are then skipped. Since no
        // name belongs to two of them their order does not matter, but a new option must be added
        // to one of them or it ends as unknown.
        if (! readPathOption (reader, name, currentFolder, options) && ! readSettingOption (reader, name, options, given)
            && ! readRenderOption (reader, name, options, given))
            reader.unknownOption();
    }

    checkCombinations (options, given);
    return options;
}

// The ranges and defaults in this text are written out by hand, so a change to a limit in the
// readers above, to maxJobs or to a default in Options has to be made here as well.
juce::String usageText (const juce::String& pluginFolders)
{
    // The raw strings print exactly as they stand, spaces and line breaks included, with the
    // folder list set between them. They should stay plain ASCII, because juce::String expects
    // that of a char literal.
    return juce::String (R"(usage: olvar-render [options] [input ...]

Renders audio through the Olvar VST3 plug-in, loaded as a host loads it, and
measures the plug-in's magnitude response at the same settings, and the loudness
of the audio before and after (EBU R128: integrated loudness, loudness range,
sample peak and true peak).

Each input is a file (WAV, AIFF or FLAC; mono or stereo) or a folder: every
WAV, AIFF and FLAC file under a folder is rendered, in the order of their paths.
Other files there are skipped and counted, as are hidden ones (named .NAME) and
earlier outputs (NAME-olvar.EXT). Each result has its input's format, bit
depth, channels, sample rate and length (32-bit integer WAV is written as 32-bit
float and 32-bit AIFF at 24 bits, the deepest that can be written, with a
note). A file holding less audio than its header promises is rendered as far as
it goes, with a warning. Without an input, a built-in demo (pink noise, a kick
drum and a 20 Hz to 20 kHz sweep, peaking below -6 dBFS) is rendered to a
24-bit stereo WAV.

Options:
  --plugin PATH          the VST3 bundle to load (default: Olvar.vst3 from the
                         first of these folders that holds one:
                         )") + pluginFolders + R"()
  -o, --output PATH      where the audio goes, with one input file only
                         (default: NAME-olvar.EXT next to each input;
                         olvar-demo.wav in the current folder for the demo)
  --output-dir DIR       put every output under DIR instead, with its input's
                         name and its path below the folder it was found in;
                         missing folders are made
  --plot PATH            where the response plot goes, a PNG, with one input
                         file only (default: the output path with
                         -response.png in place of its extension; for inputs
                         of one name and different formats, the input's format
                         after the name: NAME-olvar-flac-response.png)
  --no-plot              draw no response plot
  --no-loudness          measure no loudness and print no loudness table
  --match-loudness       scale the output by one gain so that its integrated
                         loudness equals the input's, for comparing at equal
                         loudness
  -j, --jobs N           render N files at once, 1 to 64 (default: the number
                         of cores this process may use)
  --enable on|off        the Enable switch (default: on)
  --level X              the main amount (the Level parameter), 0 to 1
                         (default: 0.5, flat)
  --readout N            the main amount as the editor's readout shows it,
                         -100 to +100 (readout = 200 x level - 100); instead of
                         --level
  --pitch X              the balance (the Pitch parameter), 0 to 1
                         (default: 0.5)
  --precision single|double
                         the processing precision (default: single)
  --block-size N         samples per processing block, 1 to 65536
                         (default: 512)
  --rate HZ              the demo's sample rate, 8000 to 384000
                         (default: 48000)
  --length SECONDS       the demo's length, 0.1 to 600 (default: 6)
  -h, --help             show this text
  --version              show the version

For each render it prints the gain at 20, 68, 128, 6000 and 8000 Hz, a loudness
table of input against output, and where the audio and the plot were written;
after several inputs, a summary table. Reports come in the inputs' order, and
the files are the same, whatever the number of jobs. With --match-loudness an
integer file whose sample peak the gain would take over full scale is refused,
as is audio too quiet or too short (under 0.4 s) for an integrated reading. An
output never replaces an input, but replaces any other file of its name, and
appears under its name only once it is complete; two inputs whose outputs would
meet are refused before anything is rendered. A file that fails does not stop
the others. A progress bar is shown on a terminal when the audio is longer than
10 seconds in all.
Exit status: 0 when done, 1 when a render failed, 2 for a usage error.

Examples:
  olvar-render --readout +50 --pitch 0.3 -o bright.wav song.wav
  olvar-render --readout +50 --match-loudness song.wav other.flac
  olvar-render --readout -30 --no-plot --output-dir softer library

The user's manual, olvar-manual.html, says more about the options, folders and
tables. It is installed with the programs (in /usr/share/doc/olvar from the
Debian package) and is docs/manual.md in the source.
)";
}

} // namespace olvar::render
