// Writes screenshots of the editor: at default settings, and at full boost with a signal
// loud enough to light both overload lamps, optionally at a display scale (--scale 2 gives
// 700 x 1200 pixels, drawn as a screen at 200 % draws them). Needs a display (run under xvfb-run).

#include "CommandLine.h"
#include "PluginEditor.h"
#include "ProcessEnvironment.h"

#include <iostream>

namespace
{
// Draws the plug-in's editor off screen, once for an untouched processor and once for one that has
// just played a loud block at full boost, and saves each picture as a PNG. The command line is
// read first, so a usage error ends the program before any folder or processor is made. Each
// processor is brought to its state before screenshot opens an editor on it, since the picture
// shows the state at that moment. Any failure becomes the exit status.
bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opens an existing file at its end, so without this a second run would
    // append its picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// The editor lives only inside this call, so it is gone before its processor; the image returned
// stands on its own.
juce::Image screenshot (OlvarAudioProcessor& processor, float scale)
{
    OlvarAudioProcessorEditor editor (processor);
    // main runs no message loop, so the editor's timer would not fire before the snapshot. Calling
    // it by hand gives the editor its one update.
    editor.timerCallback();
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

void playLoudBlock (OlvarAudioProcessor& processor)
{
    // prepareToPlay does not itself set what getSampleRate and getBlockSize report, so they are
    // set first.
    processor.setRateAndBufferSizeDetails (48000.0, 4800);
    processor.prepareToPlay (48000.0, 4800);
    juce::AudioBuffer<float> buffer (2, 4800);

    // A tenth of a second of a 128 Hz sine, 375 samples to the cycle. It peaks at 0.9, below full
    // scale, so going over is left to the boost.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (channel, i, 0.9f * std::sin (2.0f * juce::MathConstants<float>::pi * 128.0f * (float) i / 48000.0f));

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

const char* const usageText =
    "usage: olvar-screenshot [--scale S] OUTPUT-FOLDER\n"
    "\n"
    "Writes two screenshots of the editor into OUTPUT-FOLDER (made if missing):\n"
    "editor-default.png at the default settings and editor-full-boost.png at full\n"
    "boost with both overload lamps lit. Needs a display (run it under xvfb-run\n"
    "without one).\n"
    "\n"
    "Options:\n"
    "  --scale S    draw as a screen at S x 100 % does, at S times the pixels;\n"
    "               0.5 to 4 (default 1)\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "Exit status: 0 when done, 1 when the pictures cannot be written, 2 for a usage\n"
    "error.\n"
    "\n"
    "See docs/development.md (Screenshots) in the source for more.\n";

struct Arguments
{
    juce::File folder;
    float scale = 1.0f;
};

Arguments readArguments (const juce::StringArray& args)
{
    Arguments result;
    ArgumentReader reader (args);
    juce::String folder;

    while (reader.next())
    {
        if (! reader.isOption())
        {
            if (folder.isNotEmpty())
                ArgumentReader::fail ("give one output folder, not two");

            folder = reader.getOperand();
        }
        else if (reader.getOption() == "--scale")
        {
            result.scale = (float) reader.number (0.5, 4.0, "0.5 to 4");
        }
        else
        {
            reader.unknownOption();
        }
    }

    // Also reached when the operand given was an empty string.
    if (folder.isEmpty())
        ArgumentReader::fail ("name the output folder (see --help)");

    // A relative folder is taken from the working directory; getChildFile returns an absolute path
    // as it is.
    result.folder = juce::File::getCurrentWorkingDirectory().getChildFile (folder);
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    const ToolCommandLine commandLine ("olvar-screenshot", usageText);
    const auto args = commandLineArguments (argc, argv);

    // Answered before the arguments are read, so --help works without an output folder.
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

    // Set before JUCE starts and a processor exists, so code that reads the variable from then on
    // finds it.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT);

    // Declared before the processors, so it is destroyed after them and JUCE stays up for as long
    // as they live.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto& folder = arguments.folder;
    const auto scale = arguments.scale;

    if (! folder.createDirectory())
        return commandLine.failure ("cannot create " + folder.getFullPathName());

    OlvarAudioProcessor defaults;
    const auto defaultFile = folder.getChildFile ("editor-default.png");

    OlvarAudioProcessor boosted;
    // 1.0 is the top of the parameter's normalised range. It is set before the block plays, so the
    // block is processed at full boost.
    boosted.mainParam->setValueNotifyingHost (1.0f);
    playLoudBlock (boosted);
    const auto boostedFile = folder.getChildFile ("editor-full-boost.png");

    // The second picture is not drawn when the first cannot be written.
    if (! writePng (screenshot (defaults, scale), defaultFile) || ! writePng (screenshot (boosted, scale), boostedFile))
        return commandLine.failure ("cannot write into " + folder.getFullPathName());

    std::cout << defaultFile.getFullPathName() << "\n" << boostedFile.getFullPathName() << "\n";
    return exitStatus::done;
}
