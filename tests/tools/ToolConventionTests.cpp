// Every tool answers its command line alike: --help and --version on stdout with exit 0, a
// usage error as one line on stderr naming the option and the reason with exit 2, a failure
// of the work as one line with exit 1; and none of them writes anything when it only answers.
// Without --plugin the tools look where the platform's hosts look.

#include "ChildProcess.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// One row of the table drives all four ToolConvention tests for one tool. badValue is the complete
// argument list of a single run, and the pointers refer to string literals, so copying a Tool into
// the test parameter is cheap and nothing has to be freed.
struct Tool
{
    const char* name;
    const char* path;
    std::vector<const char*> badValue; // arguments with one bad value
    // The text after "NAME: " and before the line feed; the test adds both.
    const char* badValueMessage;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as Tool. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo (const Tool& tool, std::ostream* os) { *os << tool.name; }

// The paths come from macros set by the build, and the last row exists only in builds that define
// its macro. Where a command line has other arguments, as "shots" beside "--scale 9", the message
// must still be the one for the bad value.
const Tool tools[] {
    { "olvar-render", OLVAR_RENDER_TOOL, { "--level", "abc" }, "--level must be a number from 0 to 1, not 'abc'" },
    { "olvar-info", OLVAR_INFO_TOOL, { "--plugin" }, "--plugin needs a value" },
    { "olvar-validate", OLVAR_VALIDATE_TOOL, { "--seed", "abc" }, "--seed must be a whole number from 0 to 4294967295, not 'abc'" },
    { "olvar-screenshot", OLVAR_SCREENSHOT_TOOL, { "--scale", "9", "shots" }, "--scale must be a number from 0.5 to 4, not '9'" },
    { "olvar-gain-errors", OLVAR_GAIN_ERRORS_TOOL, { "extra" }, "takes no arguments, not 'extra'" },
    { "olvar-artwork", OLVAR_ARTWORK_TOOL, { "--preview" }, "--preview needs a value" },
    { "olvar-curves", OLVAR_CURVES_TOOL, { "one", "two" }, "give one output folder, not two" },
   #ifdef OLVAR_BENCHMARK_TOOL
    { "olvar-benchmark", OLVAR_BENCHMARK_TOOL, { "--rounds", "0" }, "--rounds must be a whole number from 1 to 2147483647, not '0'" },
   #endif
};

// Keeps the order, which matters because an option's value is the argument after it.
juce::StringArray toArgs (const std::vector<const char*>& args)
{
    juce::StringArray result;
    for (const auto* arg : args)
        result.add (arg);
    return result;
}

// Each test gets a fresh folder with two siblings. The tool runs in "work", while "logs" lies
// beside it and not inside, so that nothing put there counts as a file the tool left behind.
class ToolConvention : public ::testing::TestWithParam<Tool>
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test's body, so no tool runs without its
    // folders.
    void SetUp() override
    {
        root.emplace ("tool-convention");
        folder = root->getChildFile ("work");
        logs = root->getChildFile ("logs");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (logs.createDirectory());
    }

    // Runs the tool in an empty folder, which must stay empty.
    ChildResult run (const juce::StringArray& args)
    {
        auto result = runChild (juce::File (GetParam().path), args, folder, logs);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function must hand back the result. The count includes folders, so even an empty one
        // left behind fails the test.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0)
            << args.joinIntoString (" ") << " left files behind";
        return result;
    }

    juce::String prefix() const { return juce::String (GetParam().name) + ": "; }

    // Empty until SetUp fills it; the fixture's end destroys it after the two paths that point
    // into it.
    std::optional<TestFolder> root;
    juce::File folder, logs;
};
} // namespace

TEST_P (ToolConvention, HelpGoesToStdoutAndExitsZero)
{
    // Wherever it stands among the options, and whatever follows it.
    for (const auto& args : { juce::StringArray { "--help" }, juce::StringArray { "-h" }, juce::StringArray { "--bogus", "--help" } })
    {
        // In the third list the unknown option comes first. Alone it gives exit 2, as
        // UnknownOptionIsAUsageError checks, so here the request for help has to win over it.
        const auto result = run (args);
        EXPECT_EQ (result.exitCode, 0) << args.joinIntoString (" ") << "\n" << result.err;
        // The help differs from tool to tool, so only its beginning and the parts they share are
        // compared.
        EXPECT_TRUE (result.out.startsWith ("usage: " + juce::String (GetParam().name))) << result.out;
        EXPECT_TRUE (result.out.contains ("--help") && result.out.contains ("--version")) << result.out;
        EXPECT_TRUE (result.out.contains ("Exit status")) << result.out;
        EXPECT_EQ (result.err, "");
    }
}

TEST_P (ToolConvention, VersionIsTheProjectVersion)
{
    const auto result = run ({ "--version" });
    EXPECT_EQ (result.exitCode, 0) << result.err;
    // The version macro is a string literal which the compiler joins to its neighbours. For
    // olvar-info the whole output is "olvar-info (Olvar) ", the version and one line feed.
    EXPECT_EQ (result.out, juce::String (GetParam().name) + " (Olvar) " OLVAR_VERSION_TEXT "\n");
    EXPECT_EQ (result.err, "");
}

TEST_P (ToolConvention, UnknownOptionIsAUsageError)
{
    const auto result = run ({ "--bogus" });
    EXPECT_EQ (result.exitCode, 2);
    EXPECT_EQ (result.out, "");
    // Comparing the whole text also proves that it is one line: for olvar-info "olvar-info:
    // unknown option '--bogus' (see --help)" and a line feed, with no usage text after it.
    EXPECT_EQ (result.err, prefix() + "unknown option '--bogus' (see --help)\n");
}

TEST_P (ToolConvention, BadValueIsAUsageErrorNamingTheOption)
{
    const auto result = run (toArgs (GetParam().badValue));
    EXPECT_EQ (result.exitCode, 2) << result.err;
    EXPECT_EQ (result.out, "");
    // For olvar-curves, given "one" and "two", this is "olvar-curves: give one output folder, not
    // two" and a line feed.
    EXPECT_EQ (result.err, prefix() + GetParam().badValueMessage + "\n");
}

INSTANTIATE_TEST_SUITE_P (Tools, ToolConvention, ::testing::ValuesIn (tools),
                          [] (const auto& testInfo)
                          {
                              // GoogleTest allows no dashes in a parameter's name, so
                              // "olvar-gain-errors" becomes "olvargainerrors". The names must
                              // still differ once the dashes are gone.
                              return juce::String (testInfo.param.name).removeCharacters ("-").toStdString();
                          });

//==============================================================================
// Failures found before the work starts: one line naming what failed, exit 1, no work done.
namespace
{
struct FailureCase
{
    // Becomes part of the test's name unchanged, so it may hold letters and digits but no dashes
    // or spaces, and no two cases may share one.
    const char* name;
    const char* tool;
    // Relative paths in here are meant from the test's work folder, where the test puts junk.vst3
    // and file.txt.
    std::vector<const char*> args;
    const char* message; // after "TOOL: "; WORK stands for the test's folder
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

// Unlike ToolConvention it does not check for an empty folder, since the test itself puts two
// files there.
class ToolFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    void SetUp() override
    {
        root.emplace ("tool-failure");
        folder = root->getChildFile ("work");
        logs = root->getChildFile ("logs");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (logs.createDirectory());
    }

    std::optional<TestFolder> root;
    juce::File folder, logs;
};
} // namespace

TEST_P (ToolFailure, IsOneLineAndExitOneBeforeAnyWork)
{
    const auto& c = GetParam();
    // Both files are made for each case, whether its arguments use them or not. The first is found
    // but cannot be loaded; the second stands where a folder would be needed, so creating anything
    // below it fails.
    ASSERT_TRUE (folder.getChildFile ("junk.vst3").replaceWithText ("not a plug-in"));
    ASSERT_TRUE (folder.getChildFile ("file.txt").replaceWithText ("a file"));

    const auto result = runChild (juce::File (c.tool), toArgs (c.args), folder, logs);
    EXPECT_EQ (result.exitCode, 1) << result.err;
    // Progress and results would go to stdout, so an empty one is the sign that the tool stopped
    // beforehand.
    EXPECT_EQ (result.out, "") << "the work began";
    // The case holds no tool name, so the prefix is the executable's file name. "WORK/junk.vst3"
    // turns into the full path although the argument was just "junk.vst3": the tools report the
    // resolved path. The replacement hits each "WORK", so a message must not use that word
    // otherwise.
    EXPECT_EQ (result.err, juce::File (c.tool).getFileName() + ": "
                               + juce::String (c.message).replace ("WORK", folder.getFullPathName()) + "\n");
}

// A case should have one thing wrong. CurvesFolderUnderAFile therefore passes the real bundle,
// which leaves the output folder as the cause, and BenchmarkCsvIsAFolder passes ".", which
// resolves to the work folder itself.
const FailureCase failureCases[] {
    { "ValidateMissingPlugIn", OLVAR_VALIDATE_TOOL, { "--plugin", "/nonexistent.vst3", "--group", "realtime" },
      "no plug-in bundle at /nonexistent.vst3" },
    { "ValidateJunkPlugIn", OLVAR_VALIDATE_TOOL, { "--plugin", "junk.vst3", "--group", "realtime" },
      "WORK/junk.vst3 is not a loadable VST3 plug-in" },
    { "InfoJunkPlugIn", OLVAR_INFO_TOOL, { "--plugin", "junk.vst3" }, "WORK/junk.vst3 is not a loadable VST3 plug-in" },
    { "ScreenshotFolderUnderAFile", OLVAR_SCREENSHOT_TOOL, { "file.txt/shots" }, "cannot create WORK/file.txt/shots" },
    { "CurvesJunkPlugIn", OLVAR_CURVES_TOOL, { "--plugin", "junk.vst3", "curves" }, "WORK/junk.vst3 is not a loadable VST3 plug-in" },
    { "CurvesFolderUnderAFile", OLVAR_CURVES_TOOL, { "--plugin", OLVAR_VST3_BUNDLE, "file.txt/curves" },
      "cannot create WORK/file.txt/curves" },
   #ifdef OLVAR_BENCHMARK_TOOL
    { "BenchmarkCsvFolderMissing", OLVAR_BENCHMARK_TOOL, { "--csv", "/nonexistent/x.csv", "--rounds", "1" },
      "cannot write /nonexistent/x.csv: the folder /nonexistent does not exist" },
    { "BenchmarkCsvIsAFolder", OLVAR_BENCHMARK_TOOL, { "--csv", ".", "--rounds", "1" }, "cannot write WORK: it is a folder" },
   #endif
};

INSTANTIATE_TEST_SUITE_P (Cases, ToolFailure, ::testing::ValuesIn (failureCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Without --plugin: Olvar.vst3 from the first of ~/.vst3, /usr/lib/vst3 and /usr/local/lib/vst3
// that holds one; when none does, the message says where it looked.
namespace
{
// The parameter is the path of a tool. Its HOME is a folder of the test, so the user's own
// plug-ins play no part.
class DefaultPlugIn : public ::testing::TestWithParam<const char*>
{
protected:
    // HOME moves the first place searched but not the two system folders. A bundle there would be
    // found in the first test, so the tests are skipped; GTEST_SKIP returns from SetUp and the
    // body does not run.
    void SetUp() override
    {
        for (const auto* system : { "/usr/lib/vst3/Olvar.vst3", "/usr/local/lib/vst3/Olvar.vst3" })
            if (juce::File (system).exists())
                GTEST_SKIP() << system << " is installed on this machine, so the home folder's bundle is not the only one";

        root.emplace ("default-plugin");
        home = root->getChildFile ("home");
        folder = root->getChildFile ("work");
        logs = root->getChildFile ("logs");
        ASSERT_TRUE (home.createDirectory() && folder.createDirectory() && logs.createDirectory());
    }

    ChildResult run (const juce::StringArray& args)
    {
        // The tool gets the test's home through its environment, which is where it takes the "~"
        // of the search path from.
        return runChild (juce::File (GetParam()), args, folder, logs, { { "HOME", home.getFullPathName().toStdString() } });
    }

    std::optional<TestFolder> root;
    juce::File home, folder, logs;
};
} // namespace

TEST_P (DefaultPlugIn, NoneInstalledSaysWhereItLooked)
{
    const auto result = run ({});
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.out, "");
    // The places are named in the order of the search, the home folder first and written out in
    // full instead of as "~".
    EXPECT_EQ (result.err, juce::File (GetParam()).getFileName() + ": no plug-in found: looked for "
                               + home.getFullPathName() + "/.vst3/Olvar.vst3, /usr/lib/vst3/Olvar.vst3, "
                               "/usr/local/lib/vst3/Olvar.vst3; name the bundle with --plugin PATH\n");
}

TEST_P (DefaultPlugIn, TheUsersInstalledOneIsLoaded)
{
    const auto installed = home.getChildFile (".vst3/Olvar.vst3");
    // The new home has no .vst3 folder yet, and a link cannot be made in a missing folder.
    ASSERT_TRUE (installed.getParentDirectory().createDirectory());
    // The file the call is made on is the target and the argument is the link. False means that an
    // existing file would not be replaced.
    ASSERT_TRUE (juce::File (OLVAR_VST3_BUNDLE).createSymbolicLink (installed, false));

    // Each tool's shortest work.
    const auto name = juce::File (GetParam()).getFileName();
    const auto result = run (name == "olvar-render"     ? juce::StringArray { "--length", "0.2" }
                             : name == "olvar-validate" ? juce::StringArray { "--group", "bypass", "--quick" }
                                                        : juce::StringArray {});
    EXPECT_EQ (result.exitCode, 0) << result.err;
    // The path must be the one under the test's home and not the link's target, which shows that
    // the search found the bundle there.
    EXPECT_TRUE (result.out.contains (installed.getFullPathName())) << result.out;
}

INSTANTIATE_TEST_SUITE_P (Tools, DefaultPlugIn, ::testing::Values (OLVAR_INFO_TOOL, OLVAR_RENDER_TOOL, OLVAR_VALIDATE_TOOL),
                          [] (const auto& testInfo)
                          {
                              // A path has slashes, which a test name may not contain, so the file
                              // name is used: ".../olvar-info" gives "olvarinfo".
                              return juce::File (testInfo.param).getFileName().removeCharacters ("-").toStdString();
                          });
