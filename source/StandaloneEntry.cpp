// The Standalone app's entry point: JUCE's, except that --help and --version are answered on
// standard output without opening a window, as the command-line tools answer them (the Linux
// package makes the app's manual page from them). Windows keeps JUCE's own entry point: a
// windowed program there has no console to answer on.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CommandLine.h"

// Defined by JUCE's Standalone wrapper: creates its application object.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
constexpr const char* usage = R"(usage: olvar [--help | --version]

Opens the Olvar stereo equaliser as an application of its own, in a window: the
audio from the chosen input device goes through the equaliser to the chosen
output device. The Options button on the window chooses the audio and MIDI
devices. The devices and the equaliser's settings are kept for the next start
in ~/.config/Olvar.settings.

The same equaliser is a VST3 plug-in (Olvar.vst3) and an LV2 plug-in (Olvar.lv2)
for audio hosts; olvar-render renders audio files through it.

At each start, as each plug-in instance does, it asks the maker's server once
whether a newer version exists, sending only its version number; the answer
shows as a badge on the window and is kept nowhere. The environment variable
OLVAR_UPDATE_ENDPOINT names another address to ask instead; without a network
the question fails silently. The manual (/usr/share/doc/olvar/olvar-manual.html)
says more.

Options:
  -h, --help     show this text
  --version      show the version
)";
} // namespace

int main (int argc, char* argv[])
{
    const ToolCommandLine commandLine ("olvar", usage);

    if (const auto answered = commandLine.answerHelpOrVersion (commandLineArguments (argc, argv)))
        return *answered;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
