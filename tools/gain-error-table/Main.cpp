// Prints how far each band's coefficients miss their intended gain, for the mixed-precision
// design alone ("before") and for the design the engine actually uses ("after", which falls
// back to double precision past the allowed error). Shelf: gain at DC. Peaking: gain at the
// centre frequency.

#include "CDSP.h"
#include "CommandLine.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace
{
    using namespace bandDesign;

    // One line of the first table. The four gains match its Markdown header, which has six
    // columns: rate, band and four gain cells; another gain needs another column there.
    struct BandRow
    {
        int band;
        const char* name;
        double gains[4];
    };

    // For the peaking bands these are the values bandGain gives at m = 0, 0.25, 0.75 and 1, for
    // example 68 Hz at 0.25: 2.5 - 5 = -2.5. The shelf only cuts, so its gains are all negative
    // and run down to its extreme of -8.
    const BandRow bandRows[] = {
        { band20Hz, "20 Hz shelf", { -0.5, -2.0, -4.0, -8.0 } },
        { band128Hz, "128 Hz", { -6.0, -3.0, 3.0, 6.0 } },
        { band8kHz, "8 kHz", { -6.0, -3.0, 3.0, 6.0 } },
        { band68Hz, "68 Hz", { -5.0, -2.5, 2.5, 5.0 } },
        { band6kHz, "6 kHz", { -3.0, -1.5, 1.5, 3.0 } },
    };

    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0 };

    // Designs the band in mixed precision with no fallback and returns actual minus intended gain
    // in dB. The design gets rate and gain rounded to float, but the error is taken against the
    // gain as a double. NaN means the gain has the wrong sign, so callers must test for it before
    // comparing or printing.
    double mixedError (int band, double fs, double gainDb)
    {
        const float fsf = static_cast<float> (fs);

        if (band == band20Hz)
            return shelfGainErrorDb (lowShelfMixedPrecision (fsf, static_cast<float> (gainDb)), gainDb);

        const BandConstants constants = bandConstants (band, fsf, defaultWidthOctaves);
        return peakingGainErrorDb (peakingFromPrewarp (constants.k, static_cast<float> (gainDb), constants.q),
                                   constants, gainDb);
    }

    // Keeps the whole Design rather than just the coefficients, because the tables also report
    // usedDouble. The shelf has its own design function and takes no width.
    Design engineDesign (int band, double fs, double gainDb)
    {
        if (band == band20Hz)
            return designLowShelf (static_cast<float> (fs), static_cast<float> (gainDb));

        return designPeaking (band, fs, gainDb, defaultWidthOctaves);
    }

    // The design must have been made for the same band, rate and gain as are passed here, since
    // the error is measured against them. The band also indexes piF, the peaking bands' centre
    // frequencies.
    double engineError (int band, double fs, double gainDb, const Design& d)
    {
        if (band == band20Hz)
            return shelfGainErrorDb (d.coeffs, gainDb);

        return peakingGainErrorDb (d.coeffs, piF[band], static_cast<float> (fs), gainDb);
    }

    void printCell (double e)
    {
        if (std::isnan (e))
            std::printf (" wrong sign");
        else
            std::printf (" %+.4f", e);
    }

    // Band gain as the engine forms it from the main control, balance at its centre.
    double bandGain (int band, double m)
    {
        // At m = 0.5 every band is at 0 dB. At m = 0.75 the shelf gives -|12 - 8| = -4 dB, 68 Hz
        // gives +2.5, 6 kHz gives +1.5, and 128 Hz and 8 kHz, which share the default, give +3.
        switch (band)
        {
            case band20Hz: return -std::fabs (m * 16.0 - 8.0);
            case band68Hz: return m * 10.0 - 5.0;
            case band6kHz: return m * 6.0 - 3.0;
            default:       return m * 12.0 - 6.0;
        }
    }
}

int main (int argc, char** argv)
{
    const ToolCommandLine commandLine ("olvar-gain-errors",
                                       "usage: olvar-gain-errors\n"
                                       "\n"
                                       "Prints, as Markdown tables, how far each band's coefficients miss their\n"
                                       "intended gain at 44.1 to 768 kHz: the mixed-precision design alone (before)\n"
                                       "and the design the engine uses (after, falling back to double precision past\n"
                                       "the allowed error), and the worst DC gain of each peaking band.\n"
                                       "\n"
                                       "Options:\n"
                                       "  -h, --help   show this text\n"
                                       "  --version    show the version\n"
                                       "Exit status: 0 when done, 2 for a usage error.\n"
                                       "\n"
                                       "See docs/architecture.md (The engine) in the source for more.\n");
    const auto args = commandLineArguments (argc, argv);

    if (const auto answered = commandLine.answerHelpOrVersion (args))
        return *answered;

    try
    {
        ArgumentReader reader (args);

        // Anything at all on the command line is an error by this point, because help and version
        // have been answered already.
        if (reader.next())
        {
            if (reader.isOption())
                reader.unknownOption();

            ArgumentReader::fail ("takes no arguments, not '" + reader.getOperand() + "'");
        }
    }
    catch (const UsageError& error)
    {
        return commandLine.usageError (error.message);
    }

    std::printf ("Gain error in dB (actual minus intended), before -> after; * marks a double-precision fallback.\n\n");
    std::printf ("| rate (Hz) | band | gain: before -> after | | | |\n");
    std::printf ("|---|---|---|---|---|---|\n");

    for (double fs : rates)
    {
        for (const BandRow& row : bandRows)
        {
            std::printf ("| %.0f | %s", fs, row.name);

            for (double g : row.gains)
            {
                // One design serves both the error after the arrow and the asterisk, so the mark
                // belongs to the very coefficients that were measured.
                const Design d = engineDesign (row.band, fs, g);
                std::printf (" | %+.1f dB:", g);
                printCell (mixedError (row.band, fs, g));
                std::printf (" ->");
                printCell (engineError (row.band, fs, g, d));
                std::printf ("%s", d.usedDouble ? "*" : "");
            }

            std::printf (" |\n");
        }
    }

    // Worst case over the whole main control range, to show where the fallback is needed.
    std::printf ("\nLargest |error| in dB over m = 0..1 in steps of 0.001 (balance centred):\n\n");
    std::printf ("| rate (Hz) | band | max before | max after | fallbacks |\n");
    std::printf ("|---|---|---|---|---|\n");

    for (double fs : rates)
    {
        for (const BandRow& row : bandRows)
        {
            double worstBefore = 0.0, worstAfter = 0.0;
            int fallbacks = 0;
            bool signFlip = false;

            // Counting in integers and dividing reaches both ends and the middle exactly; repeated
            // adding of 0.001 would drift.
            for (int i = 0; i <= 1000; ++i)
            {
                const double g = bandGain (row.band, i / 1000.0);

                // True only at i = 500, where 0.5 makes each formula exactly zero; the shelf's
                // -0.0 also compares equal. That leaves 1000 gains per row, which is the most the
                // fallback count can reach.
                if (g == 0.0)
                    continue;

                const double before = mixedError (row.band, fs, g);
                const Design d = engineDesign (row.band, fs, g);
                const double after = engineError (row.band, fs, g, d);

                // NaN needs its own flag because fmax ignores it: the wrong sign would vanish from
                // the table. The printed maximum then covers the other gains only.
                if (std::isnan (before))
                    signFlip = true;
                else
                    worstBefore = std::fmax (worstBefore, std::fabs (before));

                worstAfter = std::fmax (worstAfter, std::fabs (after));
                fallbacks += d.usedDouble ? 1 : 0;
            }

            std::printf ("| %.0f | %s | %.4f%s | %.4f | %d |\n", fs, row.name, worstBefore,
                         signFlip ? " (and wrong sign)" : "", worstAfter, fallbacks);
        }
    }

    // Not part of the fallback rule, shown for information: far below a peaking band the gain
    // should be 0 dB, and the float rounding of D shows there first at high rates.
    std::printf ("\nPeaking bands' gain at DC in dB (intended 0), worst over m = 0..1, engine design:\n\n");
    std::printf ("| rate (Hz) | 128 Hz | 8 kHz | 68 Hz | 6 kHz |\n");
    std::printf ("|---|---|---|---|---|\n");

    for (double fs : rates)
    {
        std::printf ("| %.0f", fs);

        // The shelf is left out because its gain at DC is the intended one, not an error. The
        // order must match the header's columns.
        for (int band : { band128Hz, band8kHz, band68Hz, band6kHz })
        {
            double worst = 0.0;

            for (int i = 0; i <= 1000; ++i)
            {
                const double g = bandGain (band, i / 1000.0);
                if (g == 0.0)
                    continue;
                const Coefficients c = engineDesign (band, fs, g).coeffs;
                // At DC z is 1, so the response is the sum of the b terms over 1 + a1 + a2. A
                // ratio of 1.001, for example, is about +0.0087 dB.
                const double dcDb = 20.0 * std::log10 (std::fabs ((c.b0 + c.b1 + c.b2) / (1.0 + c.a1 + c.a2)));
                // Compares sizes but keeps the sign: after +0.002, a value of -0.005 replaces it
                // and +0.004 then does not.
                if (std::fabs (dcDb) > std::fabs (worst))
                    worst = dcDb;
            }

            std::printf (" | %+.4f", worst);
        }

        std::printf (" |\n");
    }

    // The tables only inform, so even large errors leave the exit status at done.
    return exitStatus::done;
}
