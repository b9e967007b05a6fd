/*
 * Runs a program through fork and execve, with empty input and its output sent to two new files in
 * the log folder. The constructor starts the child, wait() collects it and turns its end into one
 * number, and the destructor kills a child that was not waited for. runChild does all of this in
 * one call and reads the files after the child has ended, when its output is complete.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

ChildProcess::ChildProcess (const juce::File& program, const juce::StringArray& args, const juce::File& workingFolder,
                            const juce::File& logFolder, const std::map<std::string, std::string>& environment)
    : outFile (logFolder.getNonexistentChildFile ("stdout", ".txt")),
      errFile (logFolder.getNonexistentChildFile ("stderr", ".txt"))
{
    // Everything the child needs is built before fork: after it, only exec-safe calls.
    std::vector<std::string> argStrings { program.getFullPathName().toStdString() };
    for (const auto& arg : args)
        argStrings.push_back (arg.toStdString());

    std::vector<std::string> envStrings;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        // Inherited variables that the test sets itself are left out, so no name appears with both
        // values.
        const std::string text (*entry);
        if (environment.count (text.substr (0, text.find ('='))) == 0)
            envStrings.push_back (text);
    }
    for (const auto& [name, value] : environment)
        envStrings.push_back (name + "=" + value);

    // These arrays point into the strings above, which must not change or move before execve.
    std::vector<char*> argv, envp;
    for (auto& text : argStrings)
        argv.push_back (text.data());
    for (auto& text : envStrings)
        envp.push_back (text.data());
    argv.push_back (nullptr);
    envp.push_back (nullptr);

    const auto folder = workingFolder.getFullPathName().toStdString();
    const auto outPath = outFile.getFullPathName().toStdString();
    const auto errPath = errFile.getFullPathName().toStdString();

    pid = fork();

    if (pid == 0)
    {
        const auto in = open ("/dev/null", O_RDONLY);
        const auto out = open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto err = open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        // _exit leaves without running the exit handlers or flushing the stdio buffers copied from
        // the parent. 126 means the setup failed, 127 that the program could not be started.
        if (in < 0 || out < 0 || err < 0 || dup2 (in, 0) < 0 || dup2 (out, 1) < 0 || dup2 (err, 2) < 0
            || chdir (folder.c_str()) != 0)
            _exit (126);

        execve (argv[0], argv.data(), envp.data());
        _exit (127);
    }
}

ChildProcess::~ChildProcess()
{
    // A child already waited for is skipped: its pid may by now belong to another process.
    if (pid > 0 && ! finished)
    {
        kill (pid, SIGKILL);
        wait();
    }
}

void ChildProcess::sendSignal (int number) const
{
    kill (pid, number);
}

int ChildProcess::wait()
{
    int status = 0;

    while (waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }

    finished = true;
    // A child killed by SIGKILL (9) gives 137.
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}

ChildResult runChild (const juce::File& program, const juce::StringArray& args, const juce::File& workingFolder,
                      const juce::File& logFolder, const std::map<std::string, std::string>& environment)
{
    ChildProcess child (program, args, workingFolder, logFolder, environment);
    const auto code = child.wait();
    return { code, child.out(), child.err() };
}
