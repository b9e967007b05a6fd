// olvar-render's loudness matching: the gain, and the refusals.
#include "LoudnessMatching.h"

#include "Failure.h"
#include "LoudnessReport.h"

#include <cmath>

namespace olvar::render
{
namespace
{
void requireIntegratedLoudness (const LoudnessReading& reading, const juce::String& what)
{
    if (! reading.hasIntegrated())
        fail (what + " is too quiet or too short for an integrated loudness reading (that needs at least 0.4 s"
              " above -70 LUFS), so there is no loudness to match");
}

// An integer file cannot hold a sample above its full scale: refuse rather than clip.
void requireHeadroom (const FileDetails& written, double unscaledPeakDbfs, double gainDb)
{
    if (written.floatingPoint)
        return;

    const auto fullScale = 1.0 - std::ldexp (1.0, 1 - written.bits);
    const auto overshoot = unscaledPeakDbfs + gainDb - 20.0 * std::log10 (fullScale);

    if (overshoot > 0.0)
        fail ("matching the loudness needs " + gainText (gainDb) + " dB of gain, which would take the "
              + juce::String (written.bits) + "-bit output's sample peak "
              + juce::String (overshoot, 2) + " dB over full scale; nothing written");
}
} // namespace

Match matchLoudness (const LoudnessReading& input, const Pass& unscaled, const juce::String& sourceName,
                     const FileDetails& written, const std::function<Pass (double gainDb)>& writeAt)
{
    requireIntegratedLoudness (input, sourceName);

    // The meter's absolute gate is a fixed level, so a gain can move quiet blocks across
    // it: what was written is measured, and corrected until it matches.
    constexpr int maxWrites = 4;
    auto pass = unscaled;
    double gainDb = 0.0;

    for (int write = 1;; ++write)
    {
        requireIntegratedLoudness (pass.output, "the rendered output of " + sourceName);
        gainDb += input.integratedLufs - pass.output.integratedLufs;
        requireHeadroom (written, unscaled.output.samplePeakDbfs, gainDb);

        pass = writeAt (gainDb);
        const auto miss = std::abs (pass.output.integratedLufs - input.integratedLufs);

        if (miss <= 0.01 || (write == maxWrites && miss <= 0.1))
            return { pass, gainDb };

        if (write == maxWrites)
            fail ("cannot match the loudness of " + sourceName + " within 0.1 LU (" + juce::String (miss, 2)
                  + " LU off after " + juce::String (maxWrites) + " tries)");
    }
}

} // namespace olvar::render
