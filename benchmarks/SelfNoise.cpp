/*
 * Measures the noise an equaliser adds of its own by comparing two runs of the same random signal.
 * quietPartRms sends a loud burst and then quiet noise through a processor and returns the output
 * level near the end. measure does so on one fresh instance at the quiet level and on another with
 * the noise 60 dB higher, where added noise counts for far less. measureSelfNoise collects the
 * rows for each setting, and printSelfNoise lays them out, with a note in place of numbers when an
 * instance could not be made.
 */
#include "SelfNoise.h"

#include "Hosting.h"
#include "PluginProcessor.h"

#include <cmath>
#include <iomanip>
#include <ostream>
#include <random>
#include <sstream>

namespace olvarbench
{
namespace
{
constexpr int blockSize = 512;
// At 48 kHz that is 24000 frames of burst and 144000 of quiet, measured from frame 96000 on: the
// first 1.5 s of quiet are left out so that the response to the burst can die away.
constexpr double burstSeconds = 0.5, quietSeconds = 3.0, measuredSeconds = 1.5;
constexpr double quietRms = 1.0e-7;  // -140 dBFS
constexpr double louderBy = 1000.0;  // +60 dB

// Output rms (both channels) over the last measuredSeconds: a loud burst, then the quiet noise
// times `scale`. The noise is the same on every call.
template <typename Sample>
double quietPartRms (juce::AudioProcessor& processor, double scale)
{
    // The fixed seed, and scaling only after the draw, give both scales the same random sequence;
    // the burst itself is not scaled.
    std::mt19937 random (17);
    std::normal_distribution<double> loud (0.0, 0.3), quiet (0.0, quietRms);
    const auto burst = (long) (burstSeconds * sampleRate);
    const auto total = burst + (long) (quietSeconds * sampleRate);
    const auto measureFrom = total - (long) (measuredSeconds * sampleRate);

    juce::AudioBuffer<Sample> buffer (2, blockSize);
    juce::MidiBuffer midi;
    double energy = 0.0;

    for (long start = 0; start < total; start += blockSize)
    {
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (channel, i, (Sample) (start + i < burst ? loud (random) : scale * quiet (random)));

        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                if (start + i >= measureFrom)
                    energy += std::pow ((double) buffer.getSample (channel, i), 2.0);
    }

    return std::sqrt (energy / (2.0 * (double) (total - measureFrom)));
}

// An rms of 1e-7 gives -140, and a factor of 1000 gives 60, so measure also uses it to turn
// louderBy into the offset it takes off again. An all-zero output gives minus infinity.
double dbfs (double rms) { return 20.0 * std::log10 (rms); }

// Runs the measurement on two fresh instances made by `make` (quiet, then 60 dB louder).
template <typename Sample, typename Make>
void measure (SelfNoiseRow& row, Make&& make)
{
    auto quiet = make (row);
    // The second instance is made only if the first was. If either is null the row stays
    // unmeasured and keeps the note that make left in it.
    auto loud = quiet != nullptr ? make (row) : nullptr;

    if (quiet == nullptr || loud == nullptr)
        return;

    row.quietDbfs = dbfs (quietPartRms<Sample> (*quiet, 1.0));
    // If the louder run comes out at -75 dBFS, the linear level is -135 dBFS; a quiet run at -134
    // dBFS would then count as 1 dB added.
    row.linearDbfs = dbfs (quietPartRms<Sample> (*loud, louderBy)) - dbfs (louderBy);
    row.measured = true;
}

const char* readoutText (float mainAmount) { return mainAmount > 0.5f ? "readout +50" : "readout -50"; }
} // namespace

std::vector<SelfNoiseRow> measureSelfNoise (const std::string& vst3Bundle, std::ostream& log)
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    std::vector<SelfNoiseRow> rows;

    log << "  self-noise: a burst, then noise at -140 dBFS, through each equaliser\n";
    log.flush();

    for (const auto mainAmount : { boostAmount, cutAmount })
    {
        const auto olvar = [&] (bool isDouble, bool throughVst3)
        {
            SelfNoiseRow row;
            row.entry = std::string ("Olvar, ") + (throughVst3 ? "VST3" : "in process") + ", " + (isDouble ? "double" : "single");
            row.setting = readoutText (mainAmount);

            const auto make = [&] (SelfNoiseRow& r) -> std::unique_ptr<juce::AudioProcessor>
            {
                std::unique_ptr<juce::AudioProcessor> processor;

                if (throughVst3)
                {
                    juce::String error;
                    processor = loadPlugin (vst3, vst3Bundle, blockSize, error);
                    r.note = error.toStdString();
                }
                else
                {
                    processor = std::make_unique<OlvarAudioProcessor>();
                }

                if (processor != nullptr)
                {
                    prepareStereo (*processor, blockSize, isDouble);
                    OlvarControls (*processor).set (mainAmount);
                }

                return processor;
            };

            // Sample selects the processBlock overload, so it must match the precision
            // prepareStereo was told.
            if (isDouble)
                measure<double> (row, make);
            else
                measure<float> (row, make);

            rows.push_back (row);
        };

        olvar (true, false);
        olvar (false, false);
        olvar (false, true);

        // Peers are run in single precision only, and follow Olvar's three rows for the same
        // setting.
        for (const auto& peer : peers (mainAmount))
        {
            SelfNoiseRow row;
            row.entry = peer.entry;
            row.setting = readoutText (mainAmount);
            measure<float> (row, [&] (SelfNoiseRow& r) { return loadPeer (lv2, peer, blockSize, r.note); });
            rows.push_back (row);
        }
    }

    return rows;
}

void printSelfNoise (const std::vector<SelfNoiseRow>& rows, std::ostream& out)
{
    out << "\nSelf-noise: white noise at -140 dBFS (after a loud burst) through each equaliser, 48 kHz\n"
        << std::left << std::setw (32) << "entry" << std::setw (14) << "setting" << std::right << std::setw (12)
        << "out (dBFS)" << std::setw (15) << "linear (dBFS)" << std::setw (10) << "added dB" << "\n";

    for (const auto& row : rows)
    {
        out << std::left << std::setw (32) << row.entry << std::setw (14) << row.setting << std::right;

        if (row.measured)
        {
            // A separate stream keeps fixed, the precision and showpos from sticking to out.
            // showpos comes after the first two numbers, so only the difference gets a plus sign.
            std::ostringstream cells;
            cells << std::fixed << std::setprecision (2) << std::setw (12) << row.quietDbfs << std::setw (15) << row.linearDbfs
                  << std::showpos << std::setw (10) << row.addedDb();
            out << cells.str() << "\n";
        }
        else
        {
            out << std::setw (12) << "-" << std::setw (15) << "-" << std::setw (10) << "-" << "  " << row.note << "\n";
        }
    }

    out << "linear = the same noise 60 dB louder through a fresh instance, lowered by 60 dB: what the equaliser's"
           " response alone gives. Settings as in the timing table, at readout +50 and -50.\n";
}
} // namespace olvarbench
