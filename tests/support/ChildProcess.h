#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <sys/types.h>

// A child process (POSIX) with its output in files, its folder and environment chosen by the
// test: the listed variables replace or add to the test's own environment.
class ChildProcess
{
public:
    ChildProcess (const juce::File& program, const juce::StringArray& args, const juce::File& workingFolder,
                  const juce::File& logFolder, const std::map<std::string, std::string>& environment = {});
    ~ChildProcess();

    void sendSignal (int number) const;

    // The exit status, or 128 + the signal that ended it.
    int wait();

    juce::String out() const { return outFile.loadFileAsString(); }
    juce::String err() const { return errFile.loadFileAsString(); }

    pid_t pid = -1;

private:
    juce::File outFile, errFile;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE (ChildProcess)
};

// What a finished child gave.
struct ChildResult
{
    int exitCode;
    juce::String out, err;
};

ChildResult runChild (const juce::File& program, const juce::StringArray& args, const juce::File& workingFolder,
                      const juce::File& logFolder, const std::map<std::string, std::string>& environment = {});
