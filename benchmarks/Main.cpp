// olvar-benchmark: the cost per stereo frame of Olvar's processBlock next to a hand-written
// floor, JUCE's IIR cascade and peer equalisers, as a table and a CSV file, and the noise each
// adds to a quiet floor; with --memory, resident memory per instance instead.

#include "CommandLine.h"
#include "Entries.h"
#include "Memory.h"
#include "SelfNoise.h"
#include "ProcessEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>

namespace
{
// The defaults are repeated here by hand: the CSV name and the instance count are set in main, the
// rest come with the options structure, so a changed default has to be changed here as well.
// --memory-probe is accepted by main but not listed, since the program passes it to its own child
// processes.
juce::String usageText()
{
    return "usage: olvar-benchmark [options]\n"
           "\n"
           "Measures the cost per stereo frame of Olvar's processBlock (in process and\n"
           "through the VST3) next to a hand-written floor, JUCE's IIR cascade and peer\n"
           "equalisers, and prints a table that is also written as CSV; with --memory,\n"
           "resident memory per instance instead.\n"
           "\n"
           "Options:\n"
           "  --csv PATH        where the table goes as CSV (default olvar-benchmark.csv)\n"
           "  --rounds N        timed rounds; each round runs every entry once, in a\n"
           "                    shuffled order (default 301)\n"
           "  --warm-up N       untimed rounds first (default 20)\n"
           "  --seed N          seed of the rounds' shuffled orders (default 1)\n"
           "  --frames N        frames per run (default 12288)\n"
           "  --plugin PATH     the Olvar VST3 bundle (default: the one built with this\n"
           "                    program)\n"
           "  --memory          measure resident memory per instance instead\n"
           "  --instances N     instances for --memory (default 100)\n"
           "  -h, --help        show this text\n"
           "  --version         show the version\n"
           "Exit status: 0 when done, 1 when the CSV file cannot be written, 2 for a usage\n"
           "error.\n"
           "\n"
           "See docs/testing.md (Benchmark: olvar-benchmark) in the source for what each\n"
           "entry measures and how to read the table.\n";
}

// Why the CSV cannot be written there, or nothing; checked before the run, so a long run does
// not end in a failed write.
std::optional<juce::String> csvProblem (const juce::File& csv)
{
    // Tested first, because a writable folder would pass both checks below.
    if (csv.isDirectory())
        return juce::String ("it is a folder");

    if (! csv.getParentDirectory().isDirectory())
        return "the folder " + csv.getParentDirectory().getFullPathName() + " does not exist";

    // For a file that does not exist yet, JUCE answers for its parent folder, so a new file passes
    // when the folder is writable.
    if (! csv.hasWriteAccess())
        return juce::String ("permission denied");

    return std::nullopt;
}

// Text without a comma, quote or newline passes through unchanged. Other text is wrapped in quotes
// with inner quotes doubled, so a "b", c becomes "a ""b"", c".
std::string csvField (const std::string& text)
{
    if (text.find_first_of (",\"\n") == std::string::npos)
        return text;

    std::string quoted = "\"";

    for (const auto c : text)
        quoted += (c == '"') ? std::string ("\"\"") : std::string (1, c);

    return quoted + "\"";
}

// The row each entry is compared with: Olvar in process, double, same block size, same controls
// (steady for entries without a control mode).
const olvarbench::Row* referenceFor (const std::vector<olvarbench::Row>& rows, const olvarbench::Row& row)
{
    // The texts compared below have to match those written by olvarRow. A reference row finds
    // itself and so gets the ratio 1, and a VST3 row with changing controls gets the in-process
    // row with changing controls. The result is null if the reference was not measured; otherwise
    // it points into rows, which must not change while it is in use.
    const auto controls = row.controls.empty() ? std::string ("steady") : row.controls;

    for (const auto& candidate : rows)
        if (candidate.entry == "Olvar processBlock" && candidate.path == "in process" && candidate.precision == "double"
            && candidate.blockSize == row.blockSize && candidate.controls == controls && candidate.measured)
            return &candidate;

    return nullptr;
}

// The entry's time over the reference's in each round: both measured within moments of each other.
std::vector<double> ratiosPerRound (const olvarbench::Row& row, const olvarbench::Row& reference)
{
    // Dividing round by round lets a slow spell cancel out: 30 ns against 20 ns gives 1.5, and so
    // does 60 against 40 in a round where the machine ran at half speed. Rounds with a zero
    // reference time are left out, so the result can be shorter than the input, or empty.
    std::vector<double> ratios;

    for (size_t r = 0; r < row.nsPerRound.size() && r < reference.nsPerRound.size(); ++r)
        if (reference.nsPerRound[r] > 0.0)
            ratios.push_back (row.nsPerRound[r] / reference.nsPerRound[r]);

    return ratios;
}

std::string fixed (double value, int decimals)
{
    // A stream of its own keeps std::fixed and the precision from sticking to the caller's stream.
    // fixed (1.5, 3) gives 1.500.
    std::ostringstream text;
    text << std::fixed << std::setprecision (decimals) << value;
    return text.str();
}
} // namespace

// Deals in turn with help and version, the options, the two memory modes and the timing run; the
// first of these that applies, or fails, ends the program with its exit status. The memory modes
// return before the CSV check, since they write no CSV.
int main (int argc, char** argv)
{
    // Measuring must not ask the internet about updates: every instance's check goes to a
    // closed loopback port unless the caller chose an endpoint.
    olvar::setEnvironmentVariableIfUnset ("OLVAR_UPDATE_ENDPOINT", OLVAR_OFFLINE_UPDATE_ENDPOINT);

    const ToolCommandLine commandLine ("olvar-benchmark", usageText());
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    olvarbench::EntryOptions options;
    options.vst3Bundle = OLVAR_VST3_BUNDLE;
    // getChildFile resolves a relative path against the working directory and takes an absolute
    // one as it is. --csv goes through the same call, so both kinds of path work there.
    auto csvFile = juce::File::getCurrentWorkingDirectory().getChildFile ("olvar-benchmark.csv");
    std::string probeVariant;
    bool memory = false;
    int instances = 100;

    // A bad argument raises UsageError from anywhere in the loop, so the options may be half
    // filled in when it is caught; the handler returns and they are never used.
    try
    {
        ArgumentReader reader (args);

        while (reader.next())
        {
            const auto& option = reader.getOption();
            // The upper bound is the largest int, to match the cast. --seed is unsigned and so
            // passes its own bounds.
            const auto count = [&reader] (int minimum) { return (int) reader.wholeNumber (minimum, std::numeric_limits<int>::max()); };

            if (! reader.isOption()) ArgumentReader::fail ("unexpected argument '" + reader.getOperand() + "' (see --help)");
            else if (option == "--csv") csvFile = juce::File::getCurrentWorkingDirectory().getChildFile (reader.path());
            else if (option == "--rounds") options.timing.rounds = count (1);
            else if (option == "--warm-up") options.timing.warmUpRounds = count (0);
            else if (option == "--seed") options.timing.shuffleSeed = (unsigned) reader.wholeNumber (0, std::numeric_limits<unsigned>::max());
            else if (option == "--frames") options.timing.framesPerRun = count (512);
            else if (option == "--plugin") options.vst3Bundle = reader.path().toStdString();
            else if (option == "--memory") { reader.noValue(); memory = true; }
            else if (option == "--instances") instances = count (2);
            else if (option == "--memory-probe") probeVariant = reader.value().toStdString(); // the memory report's own children
            else reader.unknownOption();
        }
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    // An empty variant means that the option was not given. A probe is answered ahead of --memory,
    // so a child process measures its one variant and does not start a report of its own.
    if (! probeVariant.empty())
        return olvarbench::memoryProbe (probeVariant, options.vst3Bundle, instances);

    // Passes the path of this executable, which the report needs to run it again as a probe.
    if (memory)
        return olvarbench::reportMemory (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                                         options.vst3Bundle, instances, std::cout);

    if (const auto problem = csvProblem (csvFile))
        return commandLine.failure ("cannot write " + csvFile.getFullPathName() + ": " + *problem);

    // Sets up JUCE's message manager for the hosted plug-ins. It lives to the end of main and so
    // outlasts both measuring calls below.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    std::cout << "olvar-benchmark: " << juce::SystemStats::getCpuModel() << ", " << options.timing.rounds
              << " rounds of " << options.timing.framesPerRun << " frames per entry after " << options.timing.warmUpRounds
              << " warm-up rounds, 48 kHz\n";
    const auto rows = olvarbench::runAllEntries (options, std::cout);
    // Measured here, but its results are printed after the timing table.
    const auto selfNoise = olvarbench::measureSelfNoise (options.vst3Bundle, std::cout);

    std::ostringstream table;
    // setw applies only to the next item, while left and right stay in force, hence the switches
    // around the text columns. The widths have to match those used for the rows below.
    table << "\n" << std::left << std::setw (32) << "entry" << std::setw (11) << "path" << std::setw (8) << "prec"
          << std::right << std::setw (6) << "block" << "  " << std::left << std::setw (26) << "controls" << std::right
          << std::setw (9) << "min ns" << std::setw (11) << "median ns" << std::setw (10) << "x Olvar" << std::setw (14)
          << "spread" << "  note\n";

    // Opened only after the measuring, and a failure to open is not acted on until the end, so the
    // table still reaches the screen.
    std::ofstream csv (csvFile.getFullPathName().toStdString());
    csv << "entry,path,precision,block,controls,min_ns_per_frame,median_ns_per_frame,"
           "ratio_to_olvar_double,ratio_lower_quartile,ratio_upper_quartile,note\n";

    for (const auto& row : rows)
    {
        const auto* reference = referenceFor (rows, row);
        // An unmeasured row, or one without a reference, gets an empty vector. quantile is called
        // on it all the same, so it has to accept empty input; haveRatio and row.measured keep
        // such results out of the output.
        const auto ratios = row.measured && reference != nullptr ? ratiosPerRound (row, *reference) : std::vector<double>();
        const bool haveRatio = ! ratios.empty();
        const auto ratio = olvarbench::quantile (ratios, 0.5);
        const auto lower = olvarbench::quantile (ratios, 0.25);
        const auto upper = olvarbench::quantile (ratios, 0.75);
        // The 0.0 quantile is the smallest round and the 0.5 quantile the median.
        const auto minNs = olvarbench::quantile (row.nsPerRound, 0.0);
        const auto medianNs = olvarbench::quantile (row.nsPerRound, 0.5);

        table << std::left << std::setw (32) << row.entry << std::setw (11) << row.path << std::setw (8) << row.precision
              << std::right << std::setw (6) << row.blockSize << "  " << std::left << std::setw (26) << row.controls
              << std::right;

        if (row.measured)
            table << std::setw (9) << fixed (minNs, 2) << std::setw (11) << fixed (medianNs, 2)
                  << std::setw (10) << (haveRatio ? fixed (ratio, 2) : std::string ("-"))
                  << std::setw (14) << (haveRatio ? fixed (lower, 2) + "-" + fixed (upper, 2) : std::string ("-"));
        else
            table << std::setw (9) << "-" << std::setw (11) << "-" << std::setw (10) << "-" << std::setw (14) << "-";

        table << "  " << row.note << "\n";

        // Values that do not exist become empty fields here, where the table shows a dash, so each
        // line keeps the 11 columns of the header. Times and ratios get three decimals against the
        // table's two.
        csv << csvField (row.entry) << "," << csvField (row.path) << "," << row.precision << "," << row.blockSize << ","
            << csvField (row.controls) << ","
            << (row.measured ? fixed (minNs, 3) : "") << ","
            << (row.measured ? fixed (medianNs, 3) : "") << ","
            << (haveRatio ? fixed (ratio, 3) : "") << ","
            << (haveRatio ? fixed (lower, 3) : "") << ","
            << (haveRatio ? fixed (upper, 3) : "") << "," << csvField (row.note) << "\n";
    }

    table << "\nns per stereo frame over " << options.timing.rounds << " rounds. x Olvar = median over the rounds of"
             " the entry's time / the time of Olvar in process, double precision, same block size and controls"
             " (steady for entries without a control mode), measured in the same round; spread = its lower and"
             " upper quartiles.\n";
    std::cout << table.str();
    olvarbench::printSelfNoise (selfNoise, std::cout);
    // Closing writes out what is still buffered. A failed open, write or close leaves the stream
    // in a failed state, so the single test below covers them together.
    csv.close();

    if (! csv)
        return commandLine.failure ("cannot write " + csvFile.getFullPathName());

    std::cout << "CSV: " << csvFile.getFullPathName() << "\n";
    return exitStatus::done;
}
