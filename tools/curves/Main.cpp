// olvar-curves: draws what the two sliders do to the sound, as families of magnitude responses
// of the built VST3 (loaded as olvar-render loads it), for the README and the user's manual.

#include "CommandLine.h"
#include "Failure.h"
#include "HostedPlugin.h"
#include "PluginLocation.h"
#include "ProcessEnvironment.h"
#include "Response.h"
#include "Vst3Bundle.h"

#include <juce_events/juce_events.h>

using namespace olvar::render;

namespace
{
juce::String usageText()
{
    return "usage: olvar-curves [--plugin PATH] OUTPUT-FOLDER\n"
           "\n"
           "Draws two plots of the Olvar VST3's magnitude response at 48 kHz into\n"
           "OUTPUT-FOLDER (made if missing): curves-level.png, the readout at -100, -50, 0,\n"
           "+50 and +100 with Pitch 0.5, and curves-pitch.png, Pitch 0, 0.5 and 1 with the\n"
           "readout at +100.\n"
           "\n"
           "Options:\n"
           "  --plugin PATH   the VST3 bundle to load (default: Olvar.vst3 from the first of\n"
           "                  these folders that holds one:\n"
           "                  " + describeFolders (defaultPluginFolders()) + ")\n"
           "  -h, --help      show this text\n"
           "  --version       show the version\n"
           "Exit status: 0 when done, 1 when the plug-in cannot be loaded or the pictures\n"
           "cannot be written, 2 for a usage error.\n"
           "\n"
           "See docs/development.md (Screenshots) in the source for more.\n";
}

constexpr double sampleRate = 48000.0;

struct Arguments
{
    std::optional<juce::File> plugin;
    juce::File folder;
};

// Relative paths are resolved against the folder the tool was started in, while absolute ones are
// kept as they are. Main catches the UsageError and turns it into the usage-error exit.
Arguments readArguments (const juce::StringArray& args)
{
    Arguments result;
    ArgumentReader reader (args);
    juce::String folder;
    const auto here = juce::File::getCurrentWorkingDirectory();

    while (reader.next())
    {
        if (! reader.isOption())
        {
            // An empty string means no folder has been read yet, so an empty operand counts as
            // none and ends at the check after the loop.
            if (folder.isNotEmpty())
                ArgumentReader::fail ("give one output folder, not two");

            folder = reader.getOperand();
        }
        else if (reader.getOption() == "--plugin")
        {
            result.plugin = here.getChildFile (reader.path());
        }
        else
        {
            reader.unknownOption();
        }
    }

    if (folder.isEmpty())
        ArgumentReader::fail ("name the output folder (see --help)");

    result.folder = here.getChildFile (folder);
    return result;
}

// Maps the readout's -100 to +100 onto the parameter's 0 to 1: -100 gives 0, 0 gives 0.5 and +50
// gives 150 / 200.0 = 0.75. The divisor must stay a double, as integer division would turn +50
// into 0.
double levelForReadout (int readout)
{
    return (readout + 100) / 200.0;
}

// Each call hosts a new plug-in instance, so nothing left in the filters by one setting reaches
// the next curve. The host settings are declared before the plug-in made from them and so outlive
// it.
MagnitudeResponse measure (juce::VST3PluginFormat& format, const juce::PluginDescription& description, double level, double pitch)
{
    const Host host { format, description, { true, level, pitch }, 512, false };
    HostedPlugin plugin (host);
    return { measureImpulseResponse (plugin, sampleRate, 2), sampleRate };
}

// Only positive values need their sign added: 50 becomes "readout +50", while -50 brings its own
// minus and 0 has none.
juce::String readoutName (int readout)
{
    return "readout " + (readout > 0 ? "+" + juce::String (readout) : juce::String (readout));
}

void writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's FileOutputStream opens an existing file at its end, so without the deletion a second
    // run would append the new picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
        fail ("cannot write " + file.getFullPathName());
}

// Measures the five readouts with Pitch held at 0.5, then labels and colours them. The responses
// and the readouts share their order, so index i means the same setting in both.
void drawLevelCurves (juce::VST3PluginFormat& format, const juce::PluginDescription& description, const juce::File& file)
{
    const std::pair<int, juce::Colour> readouts[] { { -100, juce::Colour (0xff2166ac) }, { -50, juce::Colour (0xff67a9cf) },
                                                    { 0, juce::Colour (0xff1a1a1a) }, { 50, juce::Colour (0xffef8a62) },
                                                    { 100, juce::Colour (0xffb2182b) } };
    std::vector<MagnitudeResponse> responses;
    for (const auto& [readout, colour] : readouts)
        responses.push_back (measure (format, description, levelForReadout (readout), 0.5));

    // The curves are built in a second pass, when the responses vector has stopped growing and its
    // elements no longer move.
    std::vector<PlotCurve> curves;
    for (size_t i = 0; i < responses.size(); ++i)
        curves.push_back ({ responses[i], readoutName (readouts[i].first), readouts[i].second });

    writePng (drawResponsePlot (curves, "What Level does (Pitch 0.5, 48 kHz)"), file);
}

// The counterpart of drawLevelCurves: Level stays at its top, since readout +100 maps to 1.0, and
// Pitch varies. One decimal in the labels gives "Pitch 0.0", "Pitch 0.5" and "Pitch 1.0".
void drawPitchCurves (juce::VST3PluginFormat& format, const juce::PluginDescription& description, const juce::File& file)
{
    const std::pair<double, juce::Colour> pitches[] { { 0.0, juce::Colour (0xff1b9e77) }, { 0.5, juce::Colour (0xff7570b3) },
                                                      { 1.0, juce::Colour (0xffd95f02) } };
    std::vector<MagnitudeResponse> responses;
    for (const auto& [pitch, colour] : pitches)
        responses.push_back (measure (format, description, levelForReadout (100), pitch));

    std::vector<PlotCurve> curves;
    for (size_t i = 0; i < responses.size(); ++i)
        curves.push_back ({ responses[i], "Pitch " + juce::String (pitches[i].first, 1), pitches[i].second });

    writePng (drawResponsePlot (curves, "What Pitch does (readout +100, 48 kHz)"), file);
}
} // namespace

int main (int argc, char** argv)
{
    const ToolCommandLine commandLine ("olvar-curves", usageText());
    const auto args = commandLineArguments (argc, argv);

    // Answered before the arguments are read, because a lone --help names no output folder and
    // would otherwise be a usage error.
    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    Arguments arguments;

    try
    {
        arguments = readArguments (args);
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    // A path given by the user is not checked here; if nothing is there, describeVst3 says so. The
    // default folders are searched only when no path was given.
    const auto plugin = arguments.plugin.has_value() ? arguments.plugin : findPluginIn (defaultPluginFolders());

    if (! plugin.has_value())
        return commandLine.failure (pluginNotFoundMessage (defaultPluginFolders()));

    // Drawing asks no one about updates.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT);
    // Made after the environment is set and before any plug-in code is loaded. Standing outside
    // the try block, it also outlives the format and the description, even when a Failure unwinds
    // them.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        juce::VST3PluginFormat vst3;
        juce::String error;
        const auto description = describeVst3 (vst3, *plugin, error);

        if (description == nullptr)
            fail (error);

        // An existing folder counts as success. The plug-in has been described by now, so a bundle
        // that does not load leaves no new folder behind.
        if (! arguments.folder.createDirectory())
            fail ("cannot create " + arguments.folder.getFullPathName());

        drawLevelCurves (vst3, *description, arguments.folder.getChildFile ("curves-level.png"));
        // Comes after the first picture is complete, so if this one fails, curves-level.png stays
        // on disk.
        drawPitchCurves (vst3, *description, arguments.folder.getChildFile ("curves-pitch.png"));
        return exitStatus::done;
    }
    catch (const Failure& failure)
    {
        return commandLine.failure (failure.message);
    }
}
