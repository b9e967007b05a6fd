// olvar-render run as a user runs it: a child process in a fresh folder of its own, with the
// built VST3, and its files read back through JUCE (and measured by its loudness meter).

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include "ChildProcess.h"
#include "Loudness.h"
#include "PluginProcessor.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Both paths come from preprocessor definitions that the build supplies, so the tests run the tool
// and the bundle found at those paths and do not search the usual plug-in folders.
const juce::File renderTool (OLVAR_RENDER_TOOL);
const juce::File pluginBundle (OLVAR_VST3_BUNDLE);

//==============================================================================
struct Audio
{
    juce::String formatName;
    int bits = 0;
    bool floatingPoint = false;
    double sampleRate = 0.0;
    // This is the layout JUCE's readers and writers use for int buffers, so a generated signal can
    // be written as it is and compared with a file read back, vector against vector, bit for bit.
    std::vector<std::vector<int>> channels; // left-aligned integers, or float bit patterns

    // Takes the first channel's size for all of them: the channels must be equally long, as the
    // generators and readAudio make them.
    int64_t length() const { return channels.empty() ? 0 : (int64_t) channels[0].size(); }

    float sampleAsFloat (size_t channel, size_t index) const
    {
        // A float sample's bits sit in an int, so they are copied back with memcpy; a cast would
        // convert the pattern as if it were a number. Integer samples are left-aligned at any
        // depth, so one divisor serves all: 16384 in a 16-bit file is held as 16384 * 65536 =
        // 1073741824, which gives 0.5.
        const auto raw = channels[channel][index];
        float value = 0.0f;

        if (floatingPoint)
            std::memcpy (&value, &raw, sizeof (value));
        else
            value = (float) ((double) raw / 2147483648.0);

        return value;
    }
};

// The tool's three formats registered again here, so that its files are read by code it does not share.
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;

    // The manager is a function-local static shared by all callers. The check makes registration
    // happen on the first call and keeps later calls from adding the formats again. The manager
    // takes ownership of the objects passed to it.
    if (manager.getNumKnownFormats() == 0)
    {
        manager.registerFormat (new juce::WavAudioFormat(), true);
        manager.registerFormat (new juce::AiffAudioFormat(), false);
        manager.registerFormat (new juce::FlacAudioFormat(), false);
    }

    return manager;
}

// Signals with the full range of a bit depth: both extremes, zero and -1 step, then noise.
Audio makeSignal (int bits, bool floatingPoint, int numChannels, double sampleRate, int length, int seed)
{
    Audio audio { {}, bits, floatingPoint, sampleRate, {} };
    // A fixed seed yields the same noise on each run, so a failure can be repeated with the same
    // samples.
    juce::Random random (seed);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        std::vector<int> samples ((size_t) length);

        for (size_t i = 0; i < samples.size(); ++i)
        {
            if (floatingPoint)
            {
                // The last of these is far below any integer step yet still a normal float, so a
                // path that rounds samples to an integer depth on the way cannot return it
                // unchanged.
                const float fixed[] { -1.0f, 1.0f, 0.0f, 1.0e-20f };
                const auto value = i < 4 ? fixed[i] : random.nextFloat() * 2.0f - 1.0f;
                std::memcpy (&samples[i], &value, sizeof (value));
            }
            else
            {
                // At 16 bits, low is -32768 and high is 32767. nextDouble() stays below 1, so the
                // offset is at most 65535 and the value never passes high. The arithmetic is
                // 64-bit because at 32 bits the range itself, 2^32 steps, does not fit an int.
                const auto low = -(int64_t (1) << (bits - 1)), high = (int64_t (1) << (bits - 1)) - 1;
                const int64_t fixed[] { low, high, 0, -1 };
                const auto value = i < 4 ? fixed[i] : low + (int64_t) (random.nextDouble() * (double) (high - low + 1));
                // Moves the value to the top of the int. The shift is done on an unsigned type so
                // that the bits of a negative value move predictably: at 16 bits, -1 becomes
                // 0xffff0000, which is -65536 as an int, and -32768 becomes the lowest int.
                samples[i] = (int) (uint32_t) ((uint64_t) value << (32 - bits));
            }
        }

        audio.channels.push_back (std::move (samples));
    }

    return audio;
}

// Stretches of summed sines, one after another, the same in every channel.
struct Stretch
{
    double seconds;
    std::vector<std::pair<double, double>> tones; // frequency, level in dBFS
};

// Computes one channel and copies it to the others. Time restarts at zero in each stretch, so its
// sines begin at phase zero. A stretch with no tones comes out as exact zeros, which is how the
// silent inputs are made.
Audio makeTones (int bits, bool floatingPoint, int numChannels, double sampleRate, const std::vector<Stretch>& stretches)
{
    std::vector<int> samples;

    for (const auto& stretch : stretches)
    {
        const auto length = (int) std::lround (stretch.seconds * sampleRate);

        for (int i = 0; i < length; ++i)
        {
            double value = 0.0;
            for (const auto& [frequency, dbfs] : stretch.tones)
                value += std::pow (10.0, dbfs / 20.0) * std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);

            if (floatingPoint)
            {
                const auto stored = (float) value;
                int pattern = 0;
                std::memcpy (&pattern, &stored, sizeof (pattern));
                samples.push_back (pattern);
            }
            else
            {
                const auto steps = std::ldexp (1.0, bits - 1);
                // Rounds to the nearest step and holds the result inside the depth's range. At 16
                // bits a value of +1.0 would be step 32768, one past the top; unclamped, the shift
                // below would turn it into the negative extreme.
                const auto step = (int64_t) std::clamp (std::nearbyint (value * steps), -steps, steps - 1.0);
                samples.push_back ((int) (uint32_t) ((uint64_t) step << (32 - bits)));
            }
        }
    }

    return { {}, bits, floatingPoint, sampleRate, std::vector<std::vector<int>> ((size_t) numChannels, samples) };
}

// The ASSERT macros return from this function alone, which is why it is void. After a failure here
// the calling test carries on with the failure recorded, and usually fails again where it reads
// the file.
void writeAudio (const juce::File& file, const Audio& audio)
{
    auto* format = formats().findFormatForFileExtension (file.getFileExtension());
    ASSERT_NE (format, nullptr);

    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr);

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
        stream.get(), audio.sampleRate, (unsigned int) audio.channels.size(), audio.bits, {}, 0));
    // Until a writer exists the stream still belongs to this function, so the check has to come
    // before the release below: on failure the unique_ptr deletes the stream, on success the
    // writer does.
    ASSERT_NE (writer, nullptr);
    stream.release();
    // The writer was asked for a bit depth, not for a kind of sample. If it chose the other kind,
    // it would take float bit patterns for integers or the reverse, so the kind is checked before
    // any sample is written.
    ASSERT_EQ (writer->isFloatingPoint(), audio.floatingPoint);

    std::vector<const int*> pointers;
    for (const auto& channel : audio.channels)
        pointers.push_back (channel.data());
    // write() takes a null-terminated list of channel pointers. The file is complete once the
    // writer is destroyed at the end of this function, when it finishes the header and closes the
    // stream.
    pointers.push_back (nullptr);

    ASSERT_TRUE (writer->write (pointers.data(), (int) audio.length()));
}

// Gives no value both when no registered format can open the file and when reading its samples
// fails, so callers must test the result before using it.
std::optional<Audio> readAudio (const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));

    if (reader == nullptr)
        return std::nullopt;

    Audio audio { reader->getFormatName(), (int) reader->bitsPerSample, reader->usesFloatingPointData,
                  reader->sampleRate, {} };
    // The buffers are sized from the length the reader reports before anything is decoded, so
    // length() on the result is that reported length.
    audio.channels.assign (reader->numChannels, std::vector<int> ((size_t) reader->lengthInSamples));

    std::vector<int*> pointers;
    for (auto& channel : audio.channels)
        pointers.push_back (channel.data());

    // Reads the whole file in one call, into ints of the same layout the generators produce. There
    // is a destination for each channel of the file, so none is left over for the last argument to
    // fill with a copy.
    if (! reader->read (pointers.data(), (int) pointers.size(), 0, (int) reader->lengthInSamples, false))
        return std::nullopt;

    return audio;
}

// The file's loudness by the tool's own meter, read independently of the tool.
std::optional<olvar::render::LoudnessReading> measureFile (const juce::File& file)
{
    const auto audio = readAudio (file);

    if (! audio.has_value())
        return std::nullopt;

    std::vector<std::vector<double>> channels (audio->channels.size(), std::vector<double> ((size_t) audio->length()));
    std::vector<const double*> pointers;

    for (size_t channel = 0; channel < channels.size(); ++channel)
    {
        // The meter takes doubles. Integer samples are divided as doubles and do not go through
        // sampleAsFloat, whose float result has 24 significant bits and would round samples deeper
        // than that.
        for (size_t i = 0; i < channels[channel].size(); ++i)
            channels[channel][i] = audio->floatingPoint ? (double) audio->sampleAsFloat (channel, i)
                                                        : audio->channels[channel][i] / 2147483648.0;
        pointers.push_back (channels[channel].data());
    }

    olvar::render::LoudnessMeter meter ((int) channels.size(), audio->sampleRate);
    meter.add (pointers.data(), (int) audio->length());
    return meter.getReading();
}

// Lists one level, folders included as plain names. Directories are read in no fixed order, so the
// names are sorted, case counting; expected lists go through sorted() below to get the same order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // Hidden files too: that is where temporary files would hide.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    names.sort (false);
    return names;
}

juce::StringArray sorted (juce::StringArray names)
{
    names.sort (false);
    return names;
}

//==============================================================================
class RenderTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TestFolder has no default constructor and cannot be assigned, so the optional lets SetUp
        // build it in place. It lives until the fixture is destroyed, and the folder is then
        // deleted with everything below it.
        root.emplace ("render-test");
        folder = root->getChildFile ("work");
        // The logs sit beside the working folder, not inside it, so that namesIn (folder) shows
        // just the inputs and what the tool left there.
        logs = root->getChildFile ("logs");
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (logs.createDirectory());
    }

    // Runs the tool with the built bundle in the test's folder; args come after --plugin.
    ChildResult render (const juce::StringArray& args, const std::map<std::string, std::string>& environment = {})
    {
        juce::StringArray all { "--plugin", pluginBundle.getFullPathName() };
        all.addArray (args);
        return run (all, environment);
    }

    // Passes the arguments on as they are, with no --plugin added, for tests of what the tool does
    // without being given a bundle.
    ChildResult run (const juce::StringArray& args, const std::map<std::string, std::string>& environment = {})
    {
        return runChild (renderTool, args, folder, logs, environment);
    }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    std::optional<TestFolder> root;
    juce::File folder, logs;
};

// The lines of the gain table, in order, as printed.
juce::StringArray gainLines (const juce::String& out)
{
    // Picks rows by the band frequency they start with. Indentation is trimmed but the spacing
    // inside a row is kept, and some tests compare it exactly. A band that has no gain still has
    // its row, so a full table gives five lines.
    juce::StringArray lines, result;
    lines.addLines (out);

    for (const auto& line : lines)
        if (line.trim().startsWith ("20 Hz") || line.trim().startsWith ("68 Hz") || line.trim().startsWith ("128 Hz")
            || line.trim().startsWith ("6000 Hz") || line.trim().startsWith ("8000 Hz"))
            result.add (line.trim());

    return result;
}

// Returns what follows the prefix on the first line that has it, trimmed. In a run over several
// files that is the first file's report. With no such line the result is empty, so a comparison
// with the expected text fails in the ordinary way. Leading spaces of the line count as part of
// the prefix.
juce::String lineStartingWith (const juce::String& out, const juce::String& start)
{
    juce::StringArray lines;
    lines.addLines (out);

    for (const auto& line : lines)
        if (line.startsWith (start))
            return line.substring (start.length()).trim();

    return {};
}

juce::StringArray words (const juce::String& text)
{
    // Columns are padded with runs of spaces, and splitting leaves an empty string between
    // neighbouring ones. Removing those makes a column's index independent of the padding.
    auto result = juce::StringArray::fromTokens (text, false);
    result.removeEmptyStrings();
    return result;
}

// The values of a row of the loudness table: input, output, change.
juce::StringArray loudnessRow (const juce::String& out, const juce::String& label)
{
    // The label goes with the prefix, so its own words do not shift the columns: index 0 is the
    // input whatever the label's length. A missing row gives an empty array, so callers assert the
    // size before indexing.
    return words (lineStartingWith (out, "  " + label));
}

int occurrences (const juce::String& text, const juce::String& part)
{
    // The search resumes one character after the last match, not after its end, so overlapping
    // matches count: "aa" is found twice in "aaa".
    int count = 0;
    for (auto index = text.indexOf (part); index >= 0; index = text.indexOf (index + 1, part))
        ++count;

    return count;
}
} // namespace

//==============================================================================
TEST_F (RenderTool, DemoWritesAudioPlotAndGainTable)
{
    // With no input named the tool renders its demo, and with no output named it chooses both file
    // names itself, in the folder it runs in.
    const auto result = render ({});
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");

    EXPECT_EQ (namesIn (folder), sorted ({ "olvar-demo.wav", "olvar-demo-response.png" }));
    EXPECT_EQ (lineStartingWith (result.out, "Audio:"), file ("olvar-demo.wav").getFullPathName());
    EXPECT_EQ (lineStartingWith (result.out, "Plot:"), file ("olvar-demo-response.png").getFullPathName());

    // At the defaults the plug-in is flat, and the loudness table says the same.
    EXPECT_EQ (gainLines (result.out),
               juce::StringArray ({ "20 Hz    +0.00 dB", "68 Hz    +0.00 dB", "128 Hz    +0.00 dB",
                                    "6000 Hz    +0.00 dB", "8000 Hz    +0.00 dB" }));

    for (const auto* label : { "Integrated (LUFS)", "Range (LU)", "Sample peak (dBFS)", "True peak (dBTP)" })
    {
        // The columns are compared as printed text, so input and output have to agree to the
        // precision the table shows, and the change has to carry its plus sign even at zero.
        const auto row = loudnessRow (result.out, label);
        ASSERT_EQ (row.size(), 3) << label << "\n" << result.out;
        EXPECT_EQ (row[0], row[1]) << label;
        EXPECT_EQ (row[2], "+0.0") << label;
    }

    const auto audio = readAudio (file ("olvar-demo.wav"));
    ASSERT_TRUE (audio.has_value());
    EXPECT_EQ (audio->formatName, "WAV file");
    EXPECT_EQ (audio->bits, 24);
    EXPECT_FALSE (audio->floatingPoint);
    EXPECT_EQ (audio->channels.size(), 2u);
    EXPECT_EQ (audio->sampleRate, 48000.0);
    EXPECT_EQ (audio->length(), 6 * 48000);

    // Music-like level with headroom: loud enough to hear, peaks under -6 dBFS.
    for (size_t channel = 0; channel < 2; ++channel)
    {
        // The bounds are about -12 dBFS (0.25) and -6 dBFS (0.5). Each channel is checked by
        // itself, so a silent or far weaker channel is caught even when the other one is right.
        float peak = 0.0f;
        for (size_t i = 0; i < (size_t) audio->length(); ++i)
            peak = std::max (peak, std::abs (audio->sampleAsFloat (channel, i)));

        EXPECT_LT (peak, 0.5f);
        EXPECT_GT (peak, 0.25f);
    }

    const auto plot = juce::ImageFileFormat::loadFrom (file ("olvar-demo-response.png"));
    ASSERT_TRUE (plot.isValid());
    EXPECT_EQ (plot.getWidth(), 1200);
    EXPECT_EQ (plot.getHeight(), 700);

    // A flat response is drawn along the 0 dB line, half way down the plot area.
    std::vector<int> curveRows;
    // Walks down column 600, the middle of the 1200-pixel width, collecting pixels with strong
    // blue and little red. Both the first and the last such row must be within 4 pixels of 358, so
    // a thickened curve, or a second one elsewhere in the column, fails as well.
    for (int y = 0; y < plot.getHeight(); ++y)
    {
        const auto pixel = plot.getPixelAt (600, y);
        if (pixel.getBlue() > 150 && pixel.getRed() < 90)
            curveRows.push_back (y);
    }

    ASSERT_FALSE (curveRows.empty());
    EXPECT_NEAR (curveRows.front(), 358, 4);
    EXPECT_NEAR (curveRows.back(), 358, 4);
}

TEST_F (RenderTool, DemoOptionsSetRateLengthAndPaths)
{
    ASSERT_TRUE (file ("out").createDirectory());
    // Combines the lowest rate and the smallest block size the tool accepts with double precision
    // and relative output paths. Half a second at 8000 Hz must come out as 4000 samples.
    const auto result = render ({ "--rate", "8000", "--length", "0.5", "--block-size", "1", "--precision", "double",
                                  "-o", "out/custom.wav", "--plot", "out/curve.png" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    EXPECT_EQ (namesIn (file ("out")), sorted ({ "custom.wav", "curve.png" }));
    EXPECT_EQ (lineStartingWith (result.out, "Audio:"), file ("out/custom.wav").getFullPathName());
    EXPECT_EQ (lineStartingWith (result.out, "Plot:"), file ("out/curve.png").getFullPathName());

    const auto audio = readAudio (file ("out/custom.wav"));
    ASSERT_TRUE (audio.has_value());
    EXPECT_EQ (audio->sampleRate, 8000.0);
    EXPECT_EQ (audio->length(), 4000);

    // At 8 kHz the two highest bands lie above half the sample rate.
    const auto lines = gainLines (result.out);
    // Half of 8000 Hz is 4000 Hz, so 6000 Hz and 8000 Hz cannot be measured. Their rows are still
    // printed, at indexes 3 and 4, which the size check makes valid to read.
    ASSERT_EQ (lines.size(), 5);
    EXPECT_EQ (lines[2], "128 Hz    +0.00 dB");
    EXPECT_TRUE (lines[3].contains ("n/a")) << lines[3];
    EXPECT_TRUE (lines[4].contains ("n/a")) << lines[4];

    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file ("out/curve.png")).isValid());
}

TEST_F (RenderTool, DemoAtTheHighestRateMeasuresTheWholeBand)
{
    // The highest rate with the shortest length, giving 384000 * 0.1 = 38400 samples. The 20 Hz
    // band completes just two cycles in that time, and still its gain must be a number and not
    // "n/a".
    const auto result = render ({ "--rate", "384000", "--length", "0.1" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (gainLines (result.out).size(), 5);
    EXPECT_FALSE (result.out.contains ("n/a"));
    const auto audio = readAudio (file ("olvar-demo.wav"));
    ASSERT_TRUE (audio.has_value());
    EXPECT_EQ (audio->sampleRate, 384000.0);
    EXPECT_EQ (audio->length(), 38400);
}

TEST_F (RenderTool, HelpListsEveryOption)
{
    // Uses run and not render: help has to work without a bundle being named, and the last check
    // makes sure that no demo was rendered on the way.
    const auto result = run ({ "--help" });
    EXPECT_EQ (result.exitCode, 0);
    EXPECT_TRUE (result.out.startsWith ("usage: olvar-render [options] [input ...]"));

    for (const auto* option : { "--plugin", "--output", "--output-dir", "--plot", "--no-plot", "--no-loudness", "--match-loudness",
                                "--jobs", "--enable", "--level", "--readout", "--pitch", "--precision", "--block-size", "--rate",
                                "--length" })
        EXPECT_TRUE (result.out.contains (option)) << option;

    EXPECT_EQ (namesIn (folder), juce::StringArray());
}

//==============================================================================
// The settings reach the hosted instance: the tool prints what the plug-in itself reports.
namespace
{
// One set of options and the settings line it must produce. The expected text is the plug-in's own
// wording of its parameters, so it shows that the values arrived there and not merely that the
// tool parsed them.
struct SettingsCase
{
    const char* name;
    std::vector<const char*> args;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without
// it, a failure would print the struct's raw bytes.
void PrintTo (const SettingsCase& c, std::ostream* os) { *os << c.name; }
} // namespace

// RenderTool is already a ::testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RenderToolSettings : public RenderTool, public ::testing::WithParamInterface<SettingsCase>
{
};

TEST_P (RenderToolSettings, ReachThePlugIn)
{
    // A short demo is enough, because just the settings line is examined.
    juce::StringArray args { "--length", "0.2" };
    for (const auto* arg : GetParam().args)
        args.add (arg);

    const auto result = render (args);
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (lineStartingWith (result.out, "Settings:"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Options, RenderToolSettings,
    ::testing::Values (
        SettingsCase { "Defaults", {}, "Enable On, Level 0.50 (readout 0), Pitch 0.50" },
        SettingsCase { "LevelAndPitch", { "--level", "0.8", "--pitch", "0.25" }, "Enable On, Level 0.80 (readout +60), Pitch 0.25" },
        SettingsCase { "NegativeReadout", { "--readout", "-50" }, "Enable On, Level 0.25 (readout -50), Pitch 0.50" },
        SettingsCase { "FullReadoutSwitchedOff", { "--readout=+100", "--enable", "off" }, "Enable Off, Level 1.00 (readout +100), Pitch 0.50" },
        SettingsCase { "Extremes", { "--level", "0", "--pitch", "1", "--enable", "on" }, "Enable On, Level 0.00 (readout -100), Pitch 1.00" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
struct FormatCase
{
    const char* name;
    const char* extension;
    int bits;
    bool floatingPoint;
    int channels;
    double sampleRate;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderToolFormats : public RenderTool, public ::testing::WithParamInterface<FormatCase>
{
};

TEST_P (RenderToolFormats, FlatRenderKeepsFormatAndSamples)
{
    const auto& format = GetParam();
    const auto input = file (juce::String ("take") + format.extension);
    // 12345 is odd, so any even block size leaves a shorter last block, and the exact length check
    // below would show a tail that was dropped or padded.
    const auto original = makeSignal (format.bits, format.floatingPoint, format.channels, format.sampleRate, 12345, 7);
    writeAudio (input, original);

    const auto result = render ({ input.getFileName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");

    const auto output = file (juce::String ("take-olvar") + format.extension);
    EXPECT_EQ (lineStartingWith (result.out, "Audio:"), output.getFullPathName());
    EXPECT_TRUE (file ("take-olvar-response.png").existsAsFile());

    // The input is read back so that its format name comes from the same reader as the output's.
    // The samples, though, are compared with the generated signal, so damage done while writing
    // the input would show up too.
    const auto inputAudio = readAudio (input);
    const auto rendered = readAudio (output);
    ASSERT_TRUE (inputAudio.has_value());
    ASSERT_TRUE (rendered.has_value());

    EXPECT_EQ (rendered->formatName, inputAudio->formatName);
    EXPECT_EQ (rendered->bits, format.bits);
    EXPECT_EQ (rendered->floatingPoint, format.floatingPoint);
    EXPECT_EQ (rendered->sampleRate, format.sampleRate);
    // Asserted, not just expected, because the loop below uses the rendered file's channel numbers
    // to index the original.
    ASSERT_EQ (rendered->channels.size(), (size_t) format.channels);
    ASSERT_EQ (rendered->length(), 12345);

    // At the flat setting every sample, extremes included, comes back bit for bit.
    for (size_t channel = 0; channel < rendered->channels.size(); ++channel)
        EXPECT_EQ (rendered->channels[channel], original.channels[channel]) << "channel " << channel;
}

// The cases cover the three file formats in mono and stereo, both spellings of the AIFF extension,
// and float as well as integer WAV, at rates from 22050 to 96000 Hz.
INSTANTIATE_TEST_SUITE_P (
    Files, RenderToolFormats,
    ::testing::Values (FormatCase { "Wav16Mono", ".wav", 16, false, 1, 44100.0 },
                       FormatCase { "Wav16Stereo", ".wav", 16, false, 2, 44100.0 },
                       FormatCase { "Wav24Stereo", ".wav", 24, false, 2, 48000.0 },
                       FormatCase { "Wav24Mono", ".wav", 24, false, 1, 96000.0 },
                       FormatCase { "WavFloatStereo", ".wav", 32, true, 2, 48000.0 },
                       FormatCase { "WavFloatMono", ".wav", 32, true, 1, 22050.0 },
                       FormatCase { "Aiff16Stereo", ".aiff", 16, false, 2, 44100.0 },
                       FormatCase { "Aiff16Mono", ".aif", 16, false, 1, 32000.0 },
                       FormatCase { "Flac24Stereo", ".flac", 24, false, 2, 48000.0 },
                       FormatCase { "Flac24Mono", ".flac", 24, false, 1, 88200.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
struct BandGainCase
{
    double sampleRate;
    const char* readout;
    const char* pitch;
};

void PrintTo (const BandGainCase& c, std::ostream* os) { *os << c.sampleRate << " Hz, readout " << c.readout << ", pitch " << c.pitch; }

// A steady tone's amplitude over the last second of a channel, by its Fourier sum there (every
// band frequency makes whole cycles in a second, so the other tones drop out).
double lastSecondAmplitude (const Audio& audio, double frequency)
{
    // One second is as many samples as the rate, so the audio must be at least that long or start
    // would wrap around. Taking the last second leaves the beginning for the filters to settle.
    // Only the first channel is measured.
    const auto length = (size_t) audio.sampleRate;
    const auto start = (size_t) audio.length() - length;
    std::complex<double> sum;

    for (size_t i = 0; i < length; ++i)
        sum += (double) audio.sampleAsFloat (0, start + i)
             * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * (double) i / audio.sampleRate);

    // A sine of amplitude A over N samples sums to a magnitude of A * N / 2, hence the factor 2 /
    // N. With A = 0.5 at 44100 Hz the magnitude is 11025, and 2 * 11025 / 44100 gives 0.5 again.
    return 2.0 * std::abs (sum) / (double) length;
}
} // namespace

class RenderToolBandGains : public RenderTool, public ::testing::WithParamInterface<BandGainCase>
{
};

// The printed gains are what a steady tone at each band frequency gets through the plug-in.
TEST_P (RenderToolBandGains, TableAgreesWithSteadyTonesThroughThePlugIn)
{
    const auto& c = GetParam();
    std::vector<std::pair<double, double>> tones;
    // The amplitude at -30 dBFS is about 0.032, so five tones together stay under 0.16, some 16 dB
    // below full scale. The file is float as well, so a boost beyond that would not be clipped and
    // the gains stay measurable.
    for (const auto frequency : { 20.0, 68.0, 128.0, 6000.0, 8000.0 })
        tones.push_back ({ frequency, -30.0 });

    // Of the 2.5 seconds the measurement uses the last one, which leaves 1.5 seconds for the
    // response to settle after the tones begin.
    const auto input = makeTones (32, true, 1, c.sampleRate, { { 2.5, tones } });
    writeAudio (file ("tones.wav"), input);

    const auto result = render ({ "--readout", c.readout, "--pitch", c.pitch, "tones.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    const auto output = readAudio (file ("tones-olvar.wav"));
    ASSERT_TRUE (output.has_value());

    const auto lines = gainLines (result.out);
    ASSERT_EQ (lines.size(), 5) << result.out;

    for (const auto& line : lines)
    {
        // A row such as "68 Hz +1.23 dB" splits into four words: the frequency is the first, the
        // gain the third. Reading the frequency from the row ties each printed gain to the tone it
        // claims to describe.
        const auto parts = words (line);
        ASSERT_EQ (parts.size(), 4) << line;
        const auto frequency = parts[0].getDoubleValue();
        // Input and output are measured in the same way, so the tone's own level cancels out; an
        // amplitude ratio of 2 reads as 6.02 dB. Of the 0.05 dB allowed, rounding the printed gain
        // to two decimals can use 0.005.
        const auto measured = 20.0 * std::log10 (lastSecondAmplitude (*output, frequency) / lastSecondAmplitude (input, frequency));
        EXPECT_NEAR (parts[2].getDoubleValue(), measured, 0.05) << line;
    }
}

// All the rates here are above 16000 Hz, so the 8000 Hz band lies under half the rate and has a
// gain to compare. Boosts and cuts are both tried, with several pitch settings.
INSTANTIATE_TEST_SUITE_P (
    Rates, RenderToolBandGains,
    ::testing::Values (BandGainCase { 44100.0, "+100", "0.5" }, BandGainCase { 48000.0, "-100", "0.3" },
                       BandGainCase { 96000.0, "+100", "0.7" }, BandGainCase { 192000.0, "-50", "0.5" },
                       BandGainCase { 384000.0, "+100", "0.5" }));

//==============================================================================
TEST_F (RenderTool, SingleAndDoublePrecisionAgree)
{
    const auto original = makeSignal (24, false, 2, 48000.0, 20000, 3);
    writeAudio (file ("in.wav"), original);

    // The settings are taken by value so that the shared options can be added to a copy. EXPECT is
    // used because ASSERT cannot appear in a function that returns a value; a render that wrote
    // nothing reaches the caller as an empty optional, which the callers assert on.
    const auto renderWith = [this] (const char* precision, const char* name, juce::StringArray settings)
    {
        settings.addArray ({ "--precision", precision, "-o", name, "in.wav" });
        const auto result = render (settings);
        EXPECT_EQ (result.exitCode, 0) << result.err;
        // The tool has to report the precision it used. Otherwise an ignored option would make the
        // comparisons below compare a render with itself.
        EXPECT_TRUE (result.out.contains (juce::String (precision) + " precision"));
        return readAudio (file (name));
    };

    // Flat: both precisions give back the input exactly.
    const auto single = renderWith ("single", "single.wav", {});
    const auto twice = renderWith ("double", "double.wav", {});
    ASSERT_TRUE (single.has_value() && twice.has_value());
    // A float has 24 significant bits and holds 24-bit samples exactly, so single precision can be
    // held to an exact match here as well as double.
    EXPECT_EQ (single->channels, original.channels);
    EXPECT_EQ (twice->channels, original.channels);

    // Elsewhere they differ by rounding only.
    const auto singleShaped = renderWith ("single", "single-shaped.wav", { "--level", "0.8", "--pitch", "0.3" });
    const auto doubleShaped = renderWith ("double", "double-shaped.wav", { "--level", "0.8", "--pitch", "0.3" });
    ASSERT_TRUE (singleShaped.has_value() && doubleShaped.has_value());
    ASSERT_EQ (singleShaped->length(), doubleShaped->length());

    // Finds the greatest distance between the two renders over both channels. The limit of 0.0001
    // is 80 dB below full scale: wide enough for rounding built up in the filters, far too small
    // for a different setting or a shifted signal.
    float largest = 0.0f;
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < (size_t) singleShaped->length(); ++i)
            largest = std::max (largest, std::abs (singleShaped->sampleAsFloat (channel, i) - doubleShaped->sampleAsFloat (channel, i)));

    EXPECT_LT (largest, 1.0e-4f);
}

TEST_F (RenderTool, ARenderThroughTheBundleEqualsTheProcessorRunDirectly)
{
    // The file is 32-bit float so that the processor's output is stored without being rounded to
    // integer steps. That is what allows an exact comparison below.
    const auto original = makeSignal (32, true, 2, 48000.0, 12000, 5);
    writeAudio (file ("in.wav"), original);

    for (const auto* precision : { "single", "double" })
    {
        SCOPED_TRACE (precision);
        // The block size is given explicitly so that the direct run below can split the audio in
        // the same places as the tool.
        const auto result = render ({ "--level", "0.8", "--pitch", "0.3", "--block-size", "512",
                                      "--precision", precision, "-o", "out.wav", "in.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.err;
        const auto rendered = readAudio (file ("out.wav"));
        ASSERT_TRUE (rendered.has_value());

        // A new processor for each precision, so that no filter state or settings carry over from
        // the previous pass. It gets the same rate, block size and parameter values as the tool,
        // all before the first block.
        OlvarAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (48000.0, 512);
        processor.prepareToPlay (48000.0, 512);
        processor.mainParam->setValueNotifyingHost (0.8f);
        processor.pitchParam->setValueNotifyingHost (0.3f);
        juce::MidiBuffer midi;

        const auto useDouble = juce::String (precision) == "double";
        // Differences are counted and checked once at the end, so a mismatch gives one message
        // with a total and not up to 24000 separate ones.
        int mismatches = 0;

        for (int start = 0; start < (int) original.length(); start += 512)
        {
            // 12000 frames are 23 blocks of 512 and one of 224. The buffers are made to the real
            // size of each block, because the processor would otherwise also process frames past
            // the end of the signal.
            const auto n = std::min (512, (int) original.length() - start);
            juce::AudioBuffer<float> floats (2, n);
            juce::AudioBuffer<double> doubles (2, n);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                {
                    floats.setSample (channel, i, original.sampleAsFloat ((size_t) channel, (size_t) (start + i)));
                    // Widening a float to a double loses nothing, so both runs start from the same
                    // values as the file holds.
                    doubles.setSample (channel, i, floats.getSample (channel, i));
                }

            // Both buffers were filled, but only one goes through the processor. The buffer's type
            // selects the overload, as --precision selects the path in the tool.
            if (useDouble)
                processor.processBlock (doubles, midi);
            else
                processor.processBlock (floats, midi);

            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                {
                    // The output file holds floats, so a double result is rounded to float before
                    // it is compared, and the comparison can then be exact.
                    const auto expected = useDouble ? (float) doubles.getSample (channel, i) : floats.getSample (channel, i);
                    mismatches += rendered->sampleAsFloat ((size_t) channel, (size_t) (start + i)) != expected ? 1 : 0;
                }
        }

        EXPECT_EQ (mismatches, 0) << "samples that differ from the processor run directly";
    }
}

TEST_F (RenderTool, ExistingOutputIsReplacedWithoutLeftovers)
{
    writeAudio (file ("in.wav"), makeSignal (16, false, 2, 44100.0, 5000, 11));
    // Plain text stands where the outputs belong. If the tool kept either file, reading it back as
    // audio or as an image further down would fail.
    ASSERT_TRUE (file ("in-olvar.wav").replaceWithText ("an older render"));
    ASSERT_TRUE (file ("in-olvar-response.png").replaceWithText ("an older plot"));

    const auto result = render ({ "in.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // Hidden files included: no temporary file stays behind.
    EXPECT_EQ (namesIn (folder), sorted ({ "in.wav", "in-olvar.wav", "in-olvar-response.png" }));
    const auto rendered = readAudio (file ("in-olvar.wav"));
    ASSERT_TRUE (rendered.has_value());
    EXPECT_EQ (rendered->length(), 5000);
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file ("in-olvar-response.png")).isValid());

    // So is any other file that -o names, as command-line audio tools do.
    ASSERT_TRUE (file ("notes.wav").replaceWithText ("not an input"));
    const auto named = render ({ "-o", "notes.wav", "in.wav" });
    ASSERT_EQ (named.exitCode, 0) << named.err;
    EXPECT_EQ (named.err, "");
    ASSERT_TRUE (readAudio (file ("notes.wav")).has_value());
}

// Inputs of one name and folder but different formats: each output and each plot apart.
TEST_F (RenderTool, PlotsOfInputsSharingANameAreNamedApart)
{
    writeAudio (file ("song.flac"), makeSignal (24, false, 2, 48000.0, 3000, 1));
    writeAudio (file ("song.aiff"), makeSignal (16, false, 2, 48000.0, 3000, 2));
    writeAudio (file ("other.wav"), makeSignal (16, false, 1, 48000.0, 3000, 3));

    const auto result = render ({ "song.flac", "song.aiff", "other.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    // song.flac and song.aiff have audio outputs that differ by extension, but their plots would
    // both be song-olvar-response.png. So the format goes into those two names, while other.wav,
    // which clashes with nothing, keeps the plain form.
    EXPECT_EQ (namesIn (folder), sorted ({ "song.flac", "song.aiff", "other.wav", "song-olvar.flac", "song-olvar.aiff",
                                          "other-olvar.wav", "song-olvar-flac-response.png", "song-olvar-aiff-response.png",
                                          "other-olvar-response.png" }));

    // There are three reports here and lineStartingWith would see the first alone, so all the
    // lines are searched for exact matches.
    juce::StringArray lines;
    lines.addLines (result.out);
    EXPECT_TRUE (lines.contains ("Plot:  " + file ("song-olvar-flac-response.png").getFullPathName())) << result.out;
    EXPECT_TRUE (lines.contains ("Plot:  " + file ("song-olvar-aiff-response.png").getFullPathName())) << result.out;
    EXPECT_TRUE (lines.contains ("Plot:  " + file ("other-olvar-response.png").getFullPathName())) << result.out;
}

//==============================================================================
// A file whose header promises more audio than the file holds: a warning naming both
// lengths, and the audio that is there rendered, no padding after it.
namespace
{
// Where the sample data starts in a WAV ("data") or AIFF ("SSND", then offset and block size) file.
int64_t dataStart (const juce::MemoryBlock& bytes, bool aiff)
{
    // Returns the offset of the first sample byte, or -1 when the tag is not found. A chunk's tag
    // and size take 8 bytes; AIFF's two extra fields take 8 more, hence 16. This is a plain search
    // for the first matching bytes and does not walk the chunks.
    const juce::String chunk (aiff ? "SSND" : "data");
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* found = std::search (begin, end, chunk.toRawUTF8(), chunk.toRawUTF8() + 4);
    return found == end ? -1 : (int64_t) (found - begin) + (aiff ? 16 : 8);
}

class RenderToolCutFiles : public RenderTool, public ::testing::WithParamInterface<const char*>
{
};
} // namespace

TEST_P (RenderToolCutFiles, RenderWhatIsThereWithAWarning)
{
    const juce::String extension (GetParam());
    const auto whole = file ("whole" + extension), cut = file ("cut" + extension);
    // 44100 frames at 44100 Hz make exactly one second, the "1.00 s" that the warning has to quote
    // from the header.
    const auto original = makeSignal (16, false, 2, 44100.0, 44100, 8);
    writeAudio (whole, original);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (whole.loadFileAsData (bytes));
    const auto start = dataStart (bytes, extension == ".aiff");
    ASSERT_GT (start, 0);
    // A frame is two channels of two bytes, so this keeps 40000 bytes of samples and three stray
    // ones, which must be dropped and not rendered. The header is untouched and still promises
    // 44100 frames.
    bytes.setSize ((size_t) start + 4 * 10000 + 3); // 10000 stereo frames and part of one more
    ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto result = render ({ cut.getFileName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    // The whole of stderr is compared, so a second message fails the test too. 10000 / 44100 is
    // 0.227, printed as 0.23 s.
    EXPECT_EQ (result.err, "olvar-render: warning: " + cut.getFullPathName() + " holds 10000 samples (0.23 s) of audio, "
                           "less than the 44100 samples (1.00 s) its header promises (the file was cut short); "
                           "rendering what is there\n");

    const auto rendered = readAudio (file ("cut-olvar" + extension));
    ASSERT_TRUE (rendered.has_value());
    ASSERT_EQ (rendered->length(), 10000);

    // std::equal runs over the rendered range, comparing it with the start of the longer original.
    // The length was asserted above, so a shorter render cannot pass by comparing fewer samples.
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (std::equal (rendered->channels[channel].begin(), rendered->channels[channel].end(),
                                 original.channels[channel].begin()))
            << "channel " << channel;

    // A whole file gives no warning.
    const auto wholeResult = render ({ whole.getFileName() });
    ASSERT_EQ (wholeResult.exitCode, 0) << wholeResult.err;
    EXPECT_EQ (wholeResult.err, "");
}

// GoogleTest allows no dots in test names, so substr (1) removes the one that begins the
// extension.
INSTANTIATE_TEST_SUITE_P (Formats, RenderToolCutFiles, ::testing::Values (".wav", ".aiff"),
                          [] (const auto& testInfo) { return std::string (testInfo.param).substr (1); });

// A FLAC header can claim any length: the tool renders as far as the file's frames go.
namespace
{
struct FlacDamage
{
    const char* name;
    std::function<void (juce::MemoryBlock&)> damage;
    // True when the damage is to the header alone and all the audio frames survive, so the full
    // signal is expected back. False when frames are lost with the end of the file.
    bool holdsEverything;
};

void PrintTo (const FlacDamage& c, std::ostream* os) { *os << c.name; }

// STREAMINFO's 36-bit sample count, after "fLaC", the block header and 10 bytes of fields.
void claimFrames (juce::MemoryBlock& bytes, int64_t frames)
{
    // The marker, block header and fields fill 18 bytes. The sample rate (20 bits), channels (3)
    // and depth (5) then take three and a half more, so the count starts in the lower half of byte
    // 21. The upper half belongs to the depth and is kept. The top four bits of the count go in
    // beside it, and the other 32 follow, highest byte first.
    auto* count = static_cast<uint8_t*> (bytes.getData()) + 21;
    count[0] = (uint8_t) ((count[0] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        count[1 + i] = (uint8_t) (frames >> (24 - 8 * i));
}

class RenderToolFlacLength : public RenderTool, public ::testing::WithParamInterface<FlacDamage>
{
};
} // namespace

TEST_P (RenderToolFlacLength, RendersWhatTheFramesHoldWithAWarning)
{
    const auto damaged = file ("damaged.flac");
    const auto original = makeSignal (16, false, 2, 44100.0, 44100, 8);
    writeAudio (damaged, original);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (damaged.loadFileAsData (bytes));
    // The damage is done to a valid file after writing, so all that differs from a good FLAC is
    // what the case changes.
    GetParam().damage (bytes);
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto result = render ({ damaged.getFileName() });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_TRUE (result.err.contains ("the file was cut short")) << result.err;

    const auto rendered = readAudio (file ("damaged-olvar.flac"));
    ASSERT_TRUE (rendered.has_value());

    // A frame cut in two cannot be decoded: the tool stops at its end, which is silence.
    const auto lastFrame = GetParam().holdsEverything ? 0 : 4096;
    // Where the cut falls among the compressed frames is not known here, so the cut file gets
    // bounds and not an exact length: more than the 4096 samples left out of the comparison below,
    // and less than the whole.
    if (GetParam().holdsEverything)
        EXPECT_EQ (rendered->length(), 44100);
    else
        EXPECT_TRUE (rendered->length() > lastFrame && rendered->length() < 44100) << rendered->length();

    // For the cut file the last 4096 samples are not compared, since they may include the silence
    // that stands for the broken frame. For the changed header lastFrame is 0 and the whole render
    // is compared.
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_TRUE (std::equal (rendered->channels[channel].begin(), rendered->channels[channel].end() - lastFrame,
                                 original.channels[channel].begin()))
            << "channel " << channel;
}

// 1900000000 samples at 44100 Hz are 43084 seconds, close to twelve hours, and fit the 36-bit
// count. The other case keeps three fifths of the file's bytes and leaves its header promising
// everything.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolFlacLength,
    ::testing::Values (
        // Found by changing bytes: 13 kB claiming 12 hours rendered that much silence.
        FlacDamage { "HeaderClaimsTwelveHours", [] (juce::MemoryBlock& bytes) { claimFrames (bytes, 1900000000); }, true },
        FlacDamage { "FileCutShort", [] (juce::MemoryBlock& bytes) { bytes.setSize (bytes.getSize() * 3 / 5); }, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// JUCE writes AIFF at 8, 16 and 24 bits: a 32-bit integer AIFF is written at 24 bits, with a note.
namespace
{
// A 32-bit integer AIFF file, written byte by byte (JUCE cannot write one).
void writeAiff32 (const juce::File& file, const std::vector<std::vector<int>>& channels, double sampleRate)
{
    // The chunks are built in streams of their own first, because an AIFF chunk states its size
    // ahead of its contents.
    juce::MemoryOutputStream sound, out;
    const auto frames = channels[0].size();

    sound.writeIntBigEndian (0); // offset
    sound.writeIntBigEndian (0); // block size
    for (size_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            sound.writeIntBigEndian (channel[i]);

    // The rate as an 80-bit extended float: exponent, then a 64-bit mantissa with its leading 1.
    const auto exponent = (int) std::floor (std::log2 (sampleRate));
    // For 48000 Hz the exponent is 15, since 48000 / 2^15 is 1.46. The mantissa is 48000 * 2^48,
    // which puts the leading 1 in the top bit. That is more than a signed 64-bit integer holds, so
    // the value is unsigned here, and the later cast keeps its bits.
    const auto mantissa = (uint64_t) std::ldexp (sampleRate, 63 - exponent);

    juce::MemoryOutputStream common;
    common.writeShortBigEndian ((short) channels.size());
    common.writeIntBigEndian ((int) frames);
    common.writeShortBigEndian (32);
    // 16383 is the exponent bias of the 80-bit format, so 48000 Hz is stored as 16398.
    common.writeShortBigEndian ((short) (16383 + exponent));
    common.writeInt64BigEndian ((juce::int64) mantissa);

    out.write ("FORM", 4);
    // The size in the FORM header counts all that follows it: 4 bytes of form type, then each
    // chunk with its 8-byte header. Both chunks have an even length, so no padding byte is needed
    // between or after them.
    out.writeIntBigEndian ((int) (4 + 8 + common.getDataSize() + 8 + sound.getDataSize()));
    // Two tags in one write: the form type AIFF and the name of the first chunk, COMM.
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian ((int) common.getDataSize());
    out << common.getMemoryBlock();
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) sound.getDataSize());
    out << sound.getMemoryBlock();

    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
}
} // namespace

TEST_F (RenderTool, ThirtyTwoBitIntegerAiffIsWrittenAtTwentyFourBits)
{
    // Within half of full scale, so no sample rounds past the top of 24 bits.
    auto original = makeSignal (32, false, 2, 48000.0, 6000, 12);
    for (auto& channel : original.channels)
        for (auto& sample : channel)
            sample /= 2;

    writeAiff32 (file ("deep.aiff"), original.channels, 48000.0);

    const auto input = readAudio (file ("deep.aiff"));
    // The file was put together by hand, so it is first shown to read back as 32-bit audio with
    // the intended samples. A failure further down then points at the tool and not at the input.
    ASSERT_TRUE (input.has_value());
    ASSERT_EQ (input->bits, 32);
    ASSERT_EQ (input->channels, original.channels);

    // Double precision carries every 32-bit sample exactly up to the writer.
    const auto result = render ({ "--precision", "double", "deep.aiff" });
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "olvar-render: note: the input's 32-bit integer samples are written as 24-bit integer samples, "
                           "the deepest AIFF that can be written\n");

    const auto rendered = readAudio (file ("deep-olvar.aiff"));
    ASSERT_TRUE (rendered.has_value());
    EXPECT_EQ (rendered->formatName, input->formatName);
    EXPECT_EQ (rendered->bits, 24);
    ASSERT_EQ (rendered->length(), 6000);

    // At the flat setting each sample is its input rounded to 24 bits, halves to even.
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t i = 0; i < 6000; ++i)
        {
            // Samples are left-aligned in 32 bits, so one 24-bit step is 256. A sample of 384 is
            // 1.5 steps and becomes 2, while 640 is 2.5 steps and also becomes 2; either is read
            // back as 512.
            const auto step = std::nearbyint ((double) original.channels[channel][i] / 256.0);
            ASSERT_EQ (rendered->channels[channel][i], (int) step * 256) << "channel " << channel << ", sample " << i;
        }
}

//==============================================================================
// One bar across all the files of a run, on a terminal, when their audio is long in all.
namespace
{
struct ProgressCase
{
    const char* name;
    std::vector<double> fileSeconds;
    // Whether a terminal shows the bar for these files. When stderr is no terminal, none is shown
    // in any of the cases.
    bool bar;
};

void PrintTo (const ProgressCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderToolProgress : public RenderTool, public ::testing::WithParamInterface<ProgressCase>
{
};

TEST_P (RenderToolProgress, BarOnlyOnATerminalForLongAudio)
{
    juce::StringArray names;

    for (const auto seconds : GetParam().fileSeconds)
    {
        names.add ("take" + juce::String (names.size() + 1) + ".wav");
        // Mono at 8 kHz keeps the files small and quick to render. It is their playing time that
        // the cases vary.
        writeAudio (file (names[names.size() - 1]), makeSignal (16, false, 1, 8000.0, (int) (seconds * 8000), 5));
    }

    // First with stderr not on a terminal: even the long audio must leave it empty, so that logs
    // do not fill up with redraws.
    const auto piped = render (names);
    ASSERT_EQ (piped.exitCode, 0) << piped.err;
    EXPECT_EQ (piped.err, "");

    // script(1) gives the tool a terminal for stderr.
    const juce::File script ("/usr/bin/script");
    ASSERT_TRUE (script.existsAsFile());
    // script takes the command as one string for a shell, so both paths are quoted in case they
    // contain spaces. The generated names, take1.wav and so on, need no quotes.
    auto command = "'" + renderTool.getFullPathName() + "' --plugin '" + pluginBundle.getFullPathName() + "'";
    for (const auto& name : names)
        command << " " << name;

    // -e makes script return the tool's own exit code, without which the check below would say
    // nothing about the render. -q leaves out script's own messages. The transcript goes to
    // /dev/null because the terminal output is read from child.out().
    ChildProcess child (script, { "-qec", command, "/dev/null" }, folder, logs);
    ASSERT_EQ (child.wait(), 0) << child.out() << child.err();

    const auto screen = child.out();
    // The bar is redrawn over itself, each time from a carriage return. The full one has 30 marks,
    // and the leading return lets this string match a complete redraw and not part of a longer
    // line.
    const auto fullBar = "\r[" + juce::String::repeatedString ("#", 30) + "] 100%";

    if (GetParam().bar)
    {
        // Filled once, at the end of the last file: the files share one bar.
        EXPECT_EQ (occurrences (screen, fullBar), 1) << screen;
        // The bar has to move as well as finish. With two files of 6 seconds, half way is where
        // the first one ends, so a bar that restarted for each file would not meet both checks.
        EXPECT_TRUE (screen.contains ("] 50%")) << screen;
    }
    else
    {
        // Searches for the start of any bar, full or not, so one that was begun and then given up
        // fails too.
        EXPECT_FALSE (screen.contains ("\r[")) << screen;
    }

    EXPECT_EQ (occurrences (screen, "Audio: "), names.size()) << screen;
}

// One file of 6 seconds is too short for a bar and one of 12 is long enough. Two files of 6
// seconds show it, so the limit applies to the sum and not to the longest file.
INSTANTIATE_TEST_SUITE_P (Lengths, RenderToolProgress,
                          ::testing::Values (ProgressCase { "OneLongFile", { 12.0 }, true },
                                             ProgressCase { "OneShortFile", { 6.0 }, false },
                                             ProgressCase { "ShortFilesLongInAll", { 6.0, 6.0 }, true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (RenderTool, InterruptedRenderLeavesNoFiles)
{
    // Ten minutes in blocks of one sample: far longer than it takes to interrupt it.
    writeAudio (file ("in.wav"), makeSignal (16, false, 1, 8000.0, 600 * 8000, 9));

    // Started directly and not through render(), because the test needs the process while it is
    // still running in order to signal it. At one sample a block, this input takes 4.8 million
    // blocks.
    ChildProcess child (renderTool, { "--plugin", pluginBundle.getFullPathName(), "--block-size", "1", "in.wav" }, folder, logs);

    // Interrupt it once its temporary file exists.
    bool writing = false;
    // Waits for up to 6000 * 10 ms, one minute, and stops as soon as the file shows up, so a slow
    // machine does not fail and a fast one does not wait.
    for (int attempt = 0; attempt < 6000 && ! writing; ++attempt)
    {
        // At first the folder holds in.wav alone, so a second name means that output has begun.
        // namesIn lists hidden files, so a temporary file with a leading dot counts.
        writing = namesIn (folder).size() > 1;
        if (! writing)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

    ASSERT_TRUE (writing) << "the render never started writing: " << child.err();
    child.sendSignal (SIGTERM);
    // SIGTERM is 15, so this is 143, the shell's convention for a process ended by that signal.
    EXPECT_EQ (child.wait(), 128 + SIGTERM) << child.err();

    EXPECT_EQ (namesIn (folder), juce::StringArray ({ "in.wav" }));
}

//==============================================================================
// Output names that resolve to the input: refused, the input left as it was.
namespace
{
struct AliasCase
{
    const char* name;
    const char* output;
};

void PrintTo (const AliasCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderToolInputProtection : public RenderTool, public ::testing::WithParamInterface<AliasCase>
{
};

TEST_P (RenderToolInputProtection, RefusesToOverwriteTheInput)
{
    writeAudio (file ("in.wav"), makeSignal (16, false, 2, 44100.0, 3000, 2));
    // The folder has to exist for the path "./sub/../in.wav" to resolve to the input at all.
    ASSERT_TRUE (file ("sub").createDirectory());
    ASSERT_TRUE (file ("in.wav").createSymbolicLink (file ("link.wav"), false));
    // A hard link is an ordinary file name with nothing to resolve, so comparing full or resolved
    // paths cannot show that it is the input. That takes the file's identity on disk.
    ASSERT_EQ (link (file ("in.wav").getFullPathName().toRawUTF8(), file ("hard.wav").getFullPathName().toRawUTF8()), 0);

    // The bytes and the folder's names are both recorded: the first shows that the input was not
    // written to, the second that nothing was created beside it before the refusal.
    juce::MemoryBlock before;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (before));
    const auto namesBefore = namesIn (folder);

    const auto result = render ({ "-o", GetParam().output, "in.wav" });
    EXPECT_NE (result.exitCode, 0);
    EXPECT_TRUE (result.err.contains ("refusing to write the output over the input file")) << result.err;

    juce::MemoryBlock after;
    ASSERT_TRUE (file ("in.wav").loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (namesIn (folder), namesBefore);
}

INSTANTIATE_TEST_SUITE_P (Aliases, RenderToolInputProtection,
                          ::testing::Values (AliasCase { "SamePath", "in.wav" },
                                             AliasCase { "RoundAbout", "./sub/../in.wav" },
                                             AliasCase { "SymbolicLink", "link.wav" },
                                             AliasCase { "HardLink", "hard.wav" }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Each failure: a non-zero exit, one line on stderr saying why, and no file written.
namespace
{
struct ErrorCase
{
    const char* name;
    std::vector<const char*> args;
    int exitCode;
    const char* message;
};

void PrintTo (const ErrorCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderToolErrors : public RenderTool, public ::testing::WithParamInterface<ErrorCase>
{
protected:
    // Creates all the inputs for each case, so that the table can name any of them. It is void so
    // that ASSERT works in it.
    void prepareInputs()
    {
        writeAudio (file ("in.wav"), makeSignal (16, false, 2, 44100.0, 2000, 4));
        writeAudio (file ("three.wav"), makeSignal (16, false, 3, 44100.0, 2000, 4));
        // Three seconds of exact zeros are long enough to measure but too quiet to give a reading.
        // The next file is loud enough, but at 0.3 seconds it is shorter than the meter's 400 ms
        // measuring block. They reach the same message by different ways.
        writeAudio (file ("silent.wav"), makeTones (16, false, 2, 44100.0, { { 3.0, {} } }));
        writeAudio (file ("short.wav"), makeTones (24, false, 2, 44100.0, { { 0.3, { { 1000.0, -10.0 } } } }));

        juce::MemoryBlock garbage (4096);
        juce::Random (99).fillBitsRandomly (garbage.getData(), garbage.getSize());
        ASSERT_TRUE (file ("garbage.wav").replaceWithData (garbage.getData(), garbage.getSize()));

        // Found by changing bytes: 26,384 bits per sample made JUCE's AIFF reader loop for ever.
        writeAudio (file ("wide.aiff"), makeSignal (16, false, 2, 44100.0, 2000, 4));
        juce::MemoryBlock aiff;
        ASSERT_TRUE (file ("wide.aiff").loadFileAsData (aiff));
        auto* bytes = static_cast<char*> (aiff.getData());
        const char commonTag[] = "COMM";
        // Looks for the chunk's tag so as not to rely on where the writer put it. The assertion
        // then makes sure that the two bytes changed below lie inside the file.
        auto* common = std::search (bytes, bytes + aiff.getSize(), commonTag, commonTag + 4);
        ASSERT_LT (common + 16, bytes + aiff.getSize());
        // Tag and size take 8 bytes, the channels 2 and the frames 4, so the sample size is at
        // offset 14, high byte first: 26384 is 0x6710, written as 0x67 and 0x10.
        common[14] = (char) (26384 >> 8); // after the size, the channels and the frames
        common[15] = (char) (26384 & 0xff);
        ASSERT_TRUE (file ("wide.aiff").replaceWithData (aiff.getData(), aiff.getSize()));

        // A chunk claiming more than the file holds, before the audio.
        juce::MemoryBlock wav;
        ASSERT_TRUE (file ("in.wav").loadFileAsData (wav));
        juce::MemoryOutputStream damaged;
        // The first 12 bytes are "RIFF", the size and "WAVE". The new chunk goes right after them,
        // so a reader meets its false size before the real chunks. 0x7fffffff is the 2147483647
        // that the error message must quote.
        damaged.write (wav.getData(), 12);
        damaged.write ("junk", 4);
        damaged.writeInt (0x7fffffff);
        damaged.write (static_cast<const char*> (wav.getData()) + 12, wav.getSize() - 12);
        ASSERT_TRUE (file ("chunky.wav").replaceWithData (damaged.getData(), damaged.getDataSize()));

        // This folder serves two cases: its in.wav has the same name as the one above, so both
        // would go to one output, and the folder itself is given where -o needs a single file.
        ASSERT_TRUE (file ("sub").createDirectory());
        writeAudio (file ("sub/in.wav"), makeSignal (16, false, 2, 44100.0, 2000, 5));
        ASSERT_TRUE (file ("notes.txt").replaceWithText ("not audio"));
        ASSERT_TRUE (file ("empty.vst3").createDirectory());
        ASSERT_TRUE (file ("folder.wav").createDirectory());
        ASSERT_TRUE (file ("junk.vst3").replaceWithText ("not a plug-in"));
    }
};

TEST_P (RenderToolErrors, FailWithAMessageAndNoFiles)
{
    prepareInputs();
    // Recorded after the inputs are made, so that any name added later is the tool's doing.
    const auto namesBefore = namesIn (folder);

    juce::StringArray args;
    for (const auto* arg : GetParam().args)
        args.add (arg);

    // The built bundle comes first, so a later --plugin overrides it.
    const auto result = render (args);
    EXPECT_EQ (result.exitCode, GetParam().exitCode) << result.err;
    EXPECT_TRUE (result.err.startsWith ("olvar-render: ")) << result.err;
    EXPECT_TRUE (result.err.contains (GetParam().message)) << result.err;
    // Once the final line break is trimmed there must be no other, which limits the message to one
    // line.
    EXPECT_EQ (result.err.trimEnd().indexOfChar ('\n'), -1) << result.err;
    EXPECT_EQ (result.out, "");
    // Folders count as names here, so an output folder that was created before the failure was
    // found would be caught too.
    EXPECT_EQ (namesIn (folder), namesBefore);
}

// The exit codes are part of what is tested and do not follow from the kind of message alone: an
// output name in the wrong format gives 2, while a plot name that does not end in .png gives 1.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolErrors,
    ::testing::Values (
        ErrorCase { "MissingInput", { "missing.wav" }, 1, "no such file" },
        ErrorCase { "TwoInputsToOneOutput", { "--output-dir", "out", "in.wav", "sub/in.wav" }, 1, "would both be written to" },
        ErrorCase { "OutputFolderOverTheInputs", { "--output-dir", ".", "in.wav" }, 1, "refusing to write the output over the input file" },
        ErrorCase { "JobsZero", { "--jobs", "0" }, 2, "--jobs must be a whole number from 1 to 64" },
        ErrorCase { "OutputAndOutputFolder", { "-o", "a.wav", "--output-dir", "out", "in.wav" }, 2, "give -o/--output or --output-dir, not both" },
        ErrorCase { "PlotAndNoPlot", { "--plot", "p.png", "--no-plot" }, 2, "give --plot or --no-plot, not both" },
        ErrorCase { "MatchingWithoutLoudness", { "--match-loudness", "--no-loudness", "in.wav" }, 2, "cannot be given with --no-loudness" },
        ErrorCase { "OutputWithAFolder", { "-o", "out.wav", "sub" }, 2, "takes one input file (got a folder)" },
        ErrorCase { "GarbageInput", { "garbage.wav" }, 1, "cannot read" },
        ErrorCase { "UnknownFormat", { "notes.txt" }, 1, "unknown format" },
        ErrorCase { "ChunkBeyondTheFile", { "chunky.wav" }, 1, "its \"junk\" chunk claims 2147483647 bytes, more than the file holds after it" },
        ErrorCase { "SampleSizeBeyondTheFormat", { "wide.aiff" }, 1, "its header says 26384 bits per sample, and AIFF files hold 8, 16, 24 or 32" },
        ErrorCase { "ThreeChannels", { "three.wav" }, 1, "only mono and stereo" },
        ErrorCase { "FolderWithoutAudio", { "folder.wav" }, 1, "found no WAV, AIFF or FLAC file to render in the folders given" },
        ErrorCase { "OutputWithTwoInputs", { "-o", "out.wav", "in.wav", "silent.wav" }, 2, "-o/--output names one file, so it takes one input file" },
        ErrorCase { "PlotWithTwoInputs", { "--plot", "out.png", "in.wav", "silent.wav" }, 2, "--plot names one file, so it takes one input file" },
        ErrorCase { "MatchLoudnessWithAValue", { "--match-loudness=yes", "in.wav" }, 2, "--match-loudness takes no value" },
        ErrorCase { "MatchingSilence", { "--match-loudness", "silent.wav" }, 1, "is too quiet or too short for an integrated loudness reading" },
        ErrorCase { "MatchingTooShort", { "--match-loudness", "short.wav" }, 1, "is too quiet or too short for an integrated loudness reading" },
        ErrorCase { "LevelAbove", { "--level", "1.001" }, 2, "--level must be a number from 0 to 1" },
        ErrorCase { "LevelBelow", { "--level", "-0.01" }, 2, "--level must be a number from 0 to 1" },
        ErrorCase { "LevelNotANumber", { "--level", "0.5x" }, 2, "--level must be a number" },
        ErrorCase { "LevelMissingValue", { "--level" }, 2, "--level needs a value" },
        ErrorCase { "ReadoutAbove", { "--readout", "100.5" }, 2, "--readout must be a number from -100 to +100" },
        ErrorCase { "ReadoutBelow", { "--readout=-101" }, 2, "--readout must be a number from -100 to +100" },
        ErrorCase { "LevelAndReadout", { "--level", "0.6", "--readout", "20" }, 2, "not both" },
        ErrorCase { "PitchAbove", { "--pitch", "1.5" }, 2, "--pitch must be a number from 0 to 1" },
        ErrorCase { "PitchBelow", { "--pitch", "-1" }, 2, "--pitch must be a number from 0 to 1" },
        ErrorCase { "EnableWord", { "--enable", "maybe" }, 2, "--enable must be on or off" },
        ErrorCase { "Precision", { "--precision", "half" }, 2, "--precision must be single or double" },
        ErrorCase { "BlockSizeZero", { "--block-size", "0" }, 2, "--block-size must be a whole number from 1 to 65536" },
        ErrorCase { "BlockSizeAbove", { "--block-size", "65537" }, 2, "--block-size must be a whole number from 1 to 65536" },
        ErrorCase { "BlockSizeFraction", { "--block-size", "2.5" }, 2, "--block-size must be a whole number" },
        ErrorCase { "RateBelow", { "--rate", "7999" }, 2, "--rate must be a whole number from 8000 to 384000" },
        ErrorCase { "RateAbove", { "--rate", "384001" }, 2, "--rate must be a whole number from 8000 to 384000" },
        ErrorCase { "LengthZero", { "--length", "0" }, 2, "--length must be a number from 0.1 to 600 seconds" },
        ErrorCase { "LengthAbove", { "--length", "601" }, 2, "--length must be a number from 0.1 to 600 seconds" },
        ErrorCase { "RateWithAFile", { "--rate", "44100", "in.wav" }, 2, "--rate applies to the demo only" },
        ErrorCase { "UnknownOption", { "--volume", "3" }, 2, "unknown option '--volume'" },
        ErrorCase { "MissingPlugIn", { "--plugin", "nowhere/Olvar.vst3" }, 1, "no plug-in bundle at" },
        ErrorCase { "EmptyBundle", { "--plugin", "empty.vst3" }, 1, "is not a loadable VST3 plug-in" },
        ErrorCase { "JunkBundle", { "--plugin", "junk.vst3" }, 1, "is not a loadable VST3 plug-in" },
        ErrorCase { "OutputFormatDiffers", { "-o", "in-olvar.flac", "in.wav" }, 2, "-o/--output in-olvar.flac must be a WAV file" },
        ErrorCase { "DemoOutputNotWav", { "-o", "demo.aiff" }, 2, "-o/--output demo.aiff must be a WAV file" },
        ErrorCase { "OutputFolderMissing", { "-o", "nowhere/out.wav" }, 1, "does not exist" },
        ErrorCase { "OutputIsAFolder", { "-o", "folder.wav", "in.wav" }, 1, "is a folder" },
        ErrorCase { "PlotNotPng", { "--plot", "curve.jpg" }, 1, "must end in .png" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// Loudness: the table printed for every render, matching, and several files in one run.
namespace
{
// 68 Hz, 1 kHz and 7 kHz together: the low and high bands change its loudness, the middle does not.
const std::vector<Stretch> music { { 6.0, { { 68.0, -14.0 }, { 1000.0, -20.0 }, { 7000.0, -16.0 } } } };

// Peaking 1 dB under full scale, mostly in the high band.
const std::vector<Stretch> hot { { 5.0, { { 8000.0, -1.5 }, { 1000.0, -20.0 } } } };

double firstNumberIn (const juce::String& text)
{
    // Reads the number at the start and ignores what follows, so "+3.20 dB" gives 3.2. Text that
    // does not start with a number gives 0.
    return text.trimStart().getDoubleValue();
}
} // namespace

TEST_F (RenderTool, LoudnessTableReadsTheEbuTestTone)
{
    // 1 kHz at -23 dBFS in both channels reads -23.0 LUFS; nothing about it is changed by a flat render.
    writeAudio (file ("tone.wav"), makeTones (24, false, 2, 48000.0, { { 10.0, { { 1000.0, -23.0 } } } }));

    const auto result = render ({ "tone.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.err;

    juce::StringArray lines;
    lines.addLines (result.out);

    // Whole lines are compared, so these strings fix the column widths and the number of decimals
    // as well as the values.
    for (const auto* expected : { "Loudness:                 Input   Output   Change",
                                  "  Integrated (LUFS)       -23.0    -23.0     +0.0",
                                  "  Range (LU)                0.0      0.0     +0.0",
                                  "  Sample peak (dBFS)      -23.0    -23.0     +0.0",
                                  "  True peak (dBTP)        -23.0    -23.0     +0.0" })
        EXPECT_TRUE (lines.contains (expected)) << expected << "\n" << result.out;

    // The gain line belongs to matching alone, so a plain render must not print it, not even as a
    // gain of zero.
    EXPECT_FALSE (result.out.contains ("Gain applied")) << result.out;
}

//==============================================================================
// --match-loudness against a plain render at the same settings: the output as loud as the
// input by the same meter, and the printed gain the one that scaled it.
namespace
{
struct MatchCase
{
    const char* name;
    std::vector<const char*> args;
    const char* extension;
    int bits;
    bool floatingPoint;
    int channels;
    std::vector<Stretch> signal;
    // 1 when matching has to turn the output up because the settings made it quieter, -1 when it
    // has to turn it down.
    int gainSign;
};

void PrintTo (const MatchCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class RenderToolMatching : public RenderTool, public ::testing::WithParamInterface<MatchCase>
{
};

TEST_P (RenderToolMatching, OutputIsAsLoudAsTheInput)
{
    const auto& c = GetParam();
    const auto input = juce::String ("in") + c.extension, plain = juce::String ("plain") + c.extension,
               matched = juce::String ("matched") + c.extension;
    writeAudio (file (input), makeTones (c.bits, c.floatingPoint, c.channels, 48000.0, c.signal));

    // Both renders get the same settings and input and differ in --match-loudness alone, so the
    // difference between their files is the matching gain.
    const auto renderTo = [&] (const juce::String& output, bool match)
    {
        juce::StringArray args;
        for (const auto* arg : c.args)
            args.add (arg);
        if (match)
            args.add ("--match-loudness");
        args.addArray ({ "-o", output, input });
        return render (args);
    };

    const auto plainResult = renderTo (plain, false);
    const auto result = renderTo (matched, true);
    ASSERT_EQ (plainResult.exitCode, 0) << plainResult.err;
    ASSERT_EQ (result.exitCode, 0) << result.err;
    EXPECT_EQ (result.err, "");

    // All three files are measured here from what is on disk, so the figures do not depend on
    // anything the tool printed.
    const auto in = measureFile (file (input)), plainOut = measureFile (file (plain)), out = measureFile (file (matched));
    ASSERT_TRUE (in.has_value() && plainOut.has_value() && out.has_value());

    EXPECT_NEAR (out->integratedLufs, in->integratedLufs, 0.1);

    // The gain scales every sample alike, so it is the distance between the peaks.
    const auto gain = firstNumberIn (lineStartingWith (result.out, "Gain applied:"));
    // If the plain render peaks at -3.00 dBFS and the matched one at -7.25, the printed gain has
    // to be -4.25 dB. The small tolerance leaves room for the rounding of samples in the file and
    // of the printed figure.
    EXPECT_NEAR (gain, out->samplePeakDbfs - plainOut->samplePeakDbfs, 0.01);
    EXPECT_EQ (gain > 0.0 ? 1 : -1, c.gainSign) << gain;

    // The table shows what the meter reads from the files.
    const auto row = loudnessRow (result.out, "Integrated (LUFS)");
    ASSERT_EQ (row.size(), 3) << result.out;
    // The table shows one decimal, which can be 0.05 away from the true reading. The extra 0.001
    // keeps a value at exactly that distance from failing.
    EXPECT_NEAR (row[0].getDoubleValue(), in->integratedLufs, 0.051);
    EXPECT_NEAR (row[1].getDoubleValue(), out->integratedLufs, 0.051);
}

// In the last case, 1 kHz at -68.5 dBFS in both channels reads about -68.5 LUFS, 1.5 LU above the
// absolute gate at -70. Turning it down by more than that removes the passage from the
// measurement, so the reading no longer moves by the gain applied and a single step misses the
// target.
INSTANTIATE_TEST_SUITE_P (
    Cases, RenderToolMatching,
    ::testing::Values (
        MatchCase { "BoostTurnedDown", { "--readout", "+80" }, ".wav", 16, false, 2, music, -1 },
        MatchCase { "CutTurnedUp", { "--readout", "-80", "--precision", "double" }, ".flac", 24, false, 1, music, 1 },
        // A float file holds the samples the gain takes past full scale.
        MatchCase { "FloatPastFullScale", { "--readout", "-100" }, ".wav", 32, true, 2, hot, 1 },
        // The low tone is boosted and the quiet 1 kHz passage is not: turned down to match,
        // that passage falls under the meter's absolute gate, which the first gain cannot know.
        MatchCase { "QuietPassageCrossesTheGate", { "--readout", "+50" }, ".wav", 24, false, 2,
                    { { 3.0, { { 68.0, -57.0 } } }, { 6.0, { { 1000.0, -68.5 } } } }, -1 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST_F (RenderTool, MatchingThatWouldClipAnIntegerFileWritesNothing)
{
    // The same signal goes into an integer and a float file. The integer one cannot hold samples
    // past full scale and must be refused; the float one can, and shows what the refused render
    // would have been.
    writeAudio (file ("hot.wav"), makeTones (16, false, 2, 48000.0, hot));
    writeAudio (file ("hot-float.wav"), makeTones (32, true, 2, 48000.0, hot));
    const auto namesBefore = namesIn (folder);

    const auto refused = render ({ "--readout", "-100", "--match-loudness", "hot.wav" });
    EXPECT_EQ (refused.exitCode, 1);
    EXPECT_EQ (refused.out, "");
    EXPECT_TRUE (refused.err.startsWith ("olvar-render: matching the loudness needs +")) << refused.err;
    EXPECT_TRUE (refused.err.contains ("dB over full scale; nothing written")) << refused.err;
    EXPECT_EQ (refused.err.trimEnd().indexOfChar ('\n'), -1) << refused.err;
    EXPECT_EQ (namesIn (folder), namesBefore);

    // The same audio as float is written, and peaks where the message said it would.
    const auto written = render ({ "--readout", "-100", "--match-loudness", "-o", "matched.wav", "hot-float.wav" });
    ASSERT_EQ (written.exitCode, 0) << written.err;
    const auto out = measureFile (file ("matched.wav"));
    ASSERT_TRUE (out.has_value());

    // The refusal states by how much the peak would pass full scale, and that figure is compared
    // with the peak measured in the float render. Requiring more than 0.5 dB makes sure that the
    // signal really overshoots and that the text was found, since missing text would read as 0.
    const auto overshoot = firstNumberIn (refused.err.fromFirstOccurrenceOf ("sample peak ", false, false));
    EXPECT_GT (overshoot, 0.5);
    EXPECT_NEAR (overshoot, out->samplePeakDbfs, 0.02);
    // Likewise for the gain: the one named in the refusal must be the one applied to the float
    // file, to within the rounding of the two printed values.
    EXPECT_NEAR (firstNumberIn (refused.err.fromFirstOccurrenceOf ("needs ", false, false)),
                 firstNumberIn (lineStartingWith (written.out, "Gain applied:")), 0.02);
}

TEST_F (RenderTool, ABatchRendersTheGoodFilesAndNamesEachBadOne)
{
    // Good and bad files alternate on the command line, so a run that stopped at its first failure
    // would leave two.flac unrendered.
    writeAudio (file ("one.wav"), makeTones (16, false, 2, 44100.0, music));
    juce::MemoryBlock garbage (4096);
    juce::Random (7).fillBitsRandomly (garbage.getData(), garbage.getSize());
    ASSERT_TRUE (file ("garbage.wav").replaceWithData (garbage.getData(), garbage.getSize()));
    writeAudio (file ("two.flac"), makeTones (24, false, 1, 48000.0, music));
    writeAudio (file ("silent.aiff"), makeTones (16, false, 2, 44100.0, { { 2.0, {} } }));

    const auto result = render ({ "--readout", "+50", "--match-loudness", "one.wav", "garbage.wav", "two.flac", "silent.aiff" });
    EXPECT_EQ (result.exitCode, 1);

    // One line for each bad file, naming it.
    juce::StringArray errors;
    errors.addLines (result.err.trimEnd());
    ASSERT_EQ (errors.size(), 2) << result.err;
    EXPECT_TRUE (errors[0].startsWith ("olvar-render: cannot read " + file ("garbage.wav").getFullPathName())) << errors[0];
    EXPECT_TRUE (errors[1].startsWith ("olvar-render: " + file ("silent.aiff").getFullPathName() + " is too quiet")) << errors[1];

    // The good ones are written whole, the bad ones leave nothing.
    EXPECT_EQ (namesIn (folder), sorted ({ "one.wav", "garbage.wav", "two.flac", "silent.aiff", "one-olvar.wav",
                                          "one-olvar-response.png", "two-olvar.flac", "two-olvar-response.png" }));
    // The settings are the same for the whole run, so they are printed once and not with each
    // file.
    EXPECT_EQ (occurrences (result.out, "Settings: "), 1) << result.out;

    // The summary: every file in order, the good ones as loud out as in.
    const auto summary = result.out.fromFirstOccurrenceOf ("\nSummary:", false, false);
    juce::StringArray rows;
    // Cuts off the rest of the heading's line, which makes rows[0] the first file. Four files and
    // the line of totals make the five rows.
    rows.addLines (summary.fromFirstOccurrenceOf ("\n", false, false).trimEnd());
    ASSERT_EQ (rows.size(), 5) << result.out;
    EXPECT_EQ (rows[4], "2 rendered, 2 failed");

    const char* names[] { "one.wav", "garbage.wav", "two.flac", "silent.aiff" };
    for (int i = 0; i < 4; ++i)
    {
        // A good row is the name, the input and output loudness, the gain and the true peak. A
        // failed one has the name and the word "failed", so two fields are all that can be
        // asserted before the kinds are told apart.
        const auto fields = words (rows[i]);
        ASSERT_GE (fields.size(), 2) << rows[i];
        EXPECT_EQ (fields[0], names[i]);

        if (i == 1 || i == 3)
        {
            EXPECT_EQ (fields[1], "failed");
            continue;
        }

        ASSERT_EQ (fields.size(), 5) << rows[i];
        // Compared as text: after matching, the two loudness figures have to look equal in the
        // summary.
        EXPECT_EQ (fields[1], fields[2]) << rows[i];
        // The settings boost this signal, so the gain that brings it back to the input's loudness
        // has to be negative.
        EXPECT_LT (fields[3].getDoubleValue(), 0.0) << rows[i];

        // Each name has one dot, so the replacement gives the output's name: "one.wav" becomes
        // "one-olvar.wav".
        const auto output = file (juce::String (names[i]).replace (".", "-olvar."));
        const auto measured = measureFile (output);
        ASSERT_TRUE (measured.has_value());
        EXPECT_NEAR (fields[4].getDoubleValue(), measured->truePeakDbtp, 0.051) << rows[i];
    }
}

//==============================================================================
// Folders as inputs, an output tree, and several renders at once.
namespace
{
// Every file under folder, by its path relative to it, with its bytes.
std::map<juce::String, juce::MemoryBlock> filesUnder (const juce::File& folder)
{
    // A map keeps its keys in order, so two trees can be compared without regard to the order in
    // which their directories were read. Folders themselves are not listed, so an empty one would
    // not show.
    std::map<juce::String, juce::MemoryBlock> files;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (entry.getFile().loadFileAsData (bytes));
        files[entry.getFile().getRelativePathFrom (folder)] = bytes;
    }

    return files;
}

juce::String keysOf (const std::map<juce::String, juce::MemoryBlock>& files)
{
    // Joined into one string so that a failed comparison prints both lists of names in full.
    juce::StringArray keys;
    for (const auto& [name, bytes] : files)
        keys.add (name);
    return keys.joinIntoString (", ");
}
} // namespace

TEST_F (RenderTool, AFolderTreeRendersIntoAnOutputTreeAlikeWithAnyNumberOfJobs)
{
    const auto library = file ("library");
    // A folder and a file stem with accented letters, given as UTF-8 bytes so that the compiler's
    // source encoding does not matter. The literal is split before the final "a" because "a" is a
    // hexadecimal digit and would be read as part of the escape.
    const juce::String voices (juce::CharPointer_UTF8 ("voix \xc3\xa9t\xc3\xa9/\xc3\xa7" "a"));
    ASSERT_TRUE (library.getChildFile ("drums/deeper").createDirectory());
    ASSERT_TRUE (library.getChildFile (voices).getParentDirectory().createDirectory());

    writeAudio (library.getChildFile ("a.wav"), makeSignal (16, false, 2, 44100.0, 3000, 1));
    writeAudio (library.getChildFile ("drums/deeper/b.flac"), makeSignal (24, false, 1, 48000.0, 3000, 2));
    writeAudio (library.getChildFile (voices + ".aiff"), makeSignal (16, false, 2, 44100.0, 3000, 3));
    // This file and the next two are the "3 skipped" of the final line, one for each reason it
    // lists. None of them holds audio, so trying to render one would add an error and change the
    // count of failures.
    ASSERT_TRUE (library.getChildFile ("notes.txt").replaceWithText ("not audio"));
    ASSERT_TRUE (library.getChildFile (".hidden.wav").replaceWithText ("not audio"));
    ASSERT_TRUE (library.getChildFile ("drums/kick-olvar.wav").replaceWithText ("an earlier output"));
    juce::MemoryBlock garbage (4096);
    juce::Random (5).fillBitsRandomly (garbage.getData(), garbage.getSize());
    ASSERT_TRUE (library.getChildFile ("drums/broken.wav").replaceWithData (garbage.getData(), garbage.getSize()));
    // A loop: it must not be walked for ever, nor its files rendered twice.
    ASSERT_TRUE (library.createSymbolicLink (library.getChildFile ("drums/deeper/loop"), false));

    const auto one = render ({ "--jobs", "1", "--output-dir", "one", "library" });
    const auto two = render ({ "--jobs", "2", "--output-dir", "two", "library" });

    for (const auto* result : { &one, &two })
    {
        // The broken file makes the whole run exit with 1 although the other three are rendered.
        EXPECT_EQ (result->exitCode, 1) << result->err;
        EXPECT_EQ (result->err, "olvar-render: cannot read " + library.getChildFile ("drums/broken.wav").getFullPathName()
                                    + " as a WAV file\n");
        EXPECT_TRUE (result->out.endsWith ("3 rendered, 1 failed, 3 skipped (not WAV, AIFF or FLAC, hidden, or an earlier output named NAME-olvar)\n"))
            << result->out;
    }

    const auto ones = filesUnder (file ("one")), twos = filesUnder (file ("two"));
    // The folders of the input are repeated below the output folder, and files keep their names
    // without "-olvar". The skipped files and the loop have left nothing behind.
    EXPECT_EQ (keysOf (ones), "a-response.png, a.wav, drums/deeper/b-response.png, drums/deeper/b.flac, " + voices + "-response.png, "
                              + voices + ".aiff");
    EXPECT_EQ (keysOf (twos), keysOf (ones));

    for (const auto& [name, bytes] : ones)
        EXPECT_TRUE (twos.count (name) != 0 && twos.at (name) == bytes) << name << " differs between one job and two";

    // A file rendered after others by the same job's plug-in comes out as from a plug-in of its own.
    const auto alone = render ({ "--output-dir", "alone", "library/drums/deeper/b.flac" });
    ASSERT_EQ (alone.exitCode, 0) << alone.err;
    // A file named directly goes to the top of the output folder, without the folders it came
    // from, so the same render is b.flac here and drums/deeper/b.flac in the tree.
    EXPECT_TRUE (filesUnder (file ("alone"))["b.flac"] == ones.at ("drums/deeper/b.flac"));

    // The reports in the inputs' order either way.
    EXPECT_EQ (two.out.replace (file ("two").getFullPathName(), "OUT"), one.out.replace (file ("one").getFullPathName(), "OUT"));

    // The output tree as an input: nothing in it is rendered again.
    const auto again = render ({ "--output-dir", "one", "one" });
    // With one folder as both input and output, a.wav would be written over itself, so the run is
    // refused and not silently reduced to nothing.
    EXPECT_EQ (again.exitCode, 1);
    EXPECT_TRUE (again.err.contains ("refusing to write the output over the input file")) << again.err;
}

// Many jobs making the same output folders at once: the race between one job's check and its
// mkdir and another's must not fail a render.
TEST_F (RenderTool, JobsMakingTheSameOutputFoldersAtOnceAllSucceed)
{
    // With just 64 samples, rendering takes little of the time, so the jobs spend more of it
    // making folders and are likelier to collide there.
    const auto audio = makeSignal (16, false, 1, 8000.0, 64, 1);

    for (int i = 0; i < 24; ++i)
    {
        // The 24 files share in/a/b/c, and i % 8 puts three of them under each of eight folders.
        // Each then has a folder of its own, so the jobs compete for the shared parents on the way
        // down.
        const auto nested = file ("in/a/b/c/" + juce::String (i % 8) + "/" + juce::String (i) + "/x.wav");
        ASSERT_TRUE (nested.getParentDirectory().createDirectory());
        writeAudio (nested, audio);
    }

    for (int round = 0; round < 4; ++round)
    {
        // Each round writes to a new output folder, because a collision is possible only while the
        // folders do not exist yet. Without plots, the 24 files counted below are the audio alone.
        const auto result = render ({ "--jobs", "8", "--no-plot", "--no-loudness", "--output-dir", "out" + juce::String (round), "in" });
        EXPECT_EQ (result.exitCode, 0) << result.err;
        EXPECT_EQ (filesUnder (file ("out" + juce::String (round))).size(), 24u);
    }
}

TEST_F (RenderTool, AnOutputFolderInsideTheInputFolderIsNotRenderedAgain)
{
    ASSERT_TRUE (file ("in").createDirectory());
    writeAudio (file ("in/a.wav"), makeSignal (16, false, 2, 44100.0, 3000, 1));
    ASSERT_EQ (render ({ "--output-dir", "in/out", "in" }).exitCode, 0);

    const auto again = render ({ "--output-dir", "in/out", "in" });
    ASSERT_EQ (again.exitCode, 0) << again.err;
    // If in/out had been read as input, out/out/a.wav would appear here. Its a.wav has no "-olvar"
    // in the name, so it cannot be recognised as an earlier output by name; it has to be left out
    // because of where it lies.
    EXPECT_EQ (keysOf (filesUnder (file ("in"))), "a.wav, out/a-response.png, out/a.wav");
}

TEST_F (RenderTool, NoPlotAndNoLoudnessLeaveOnlyTheAudio)
{
    writeAudio (file ("in.wav"), makeSignal (24, false, 2, 48000.0, 20000, 4));
    // Both renders use the same boost, so what differs between them comes from the two switches
    // alone.
    const auto full = render ({ "--readout", "+40", "-o", "full.wav", "in.wav" });
    const auto bare = render ({ "--readout", "+40", "--no-plot", "--no-loudness", "-o", "bare.wav", "in.wav" });
    ASSERT_EQ (full.exitCode, 0) << full.err;
    ASSERT_EQ (bare.exitCode, 0) << bare.err;

    EXPECT_EQ (namesIn (folder), sorted ({ "in.wav", "full.wav", "full-response.png", "bare.wav" }));
    EXPECT_TRUE (full.out.contains ("Loudness:") && full.out.contains ("Plot:  ")) << full.out;
    EXPECT_FALSE (bare.out.contains ("Loudness:") || bare.out.contains ("Plot:")) << bare.out;
    // The gain table does not depend on either switch and must stay, with the same values.
    EXPECT_EQ (gainLines (bare.out), gainLines (full.out));

    juce::MemoryBlock fullBytes, bareBytes;
    ASSERT_TRUE (file ("full.wav").loadFileAsData (fullBytes) && file ("bare.wav").loadFileAsData (bareBytes));
    // Whole files are compared, headers included, so measuring and plotting must leave no trace in
    // the audio that is written.
    EXPECT_TRUE (fullBytes == bareBytes);
}
