#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace olvarbench
{
// What an equaliser adds to a quiet floor: after a loud burst, white noise at -140 dBFS (a
// dithered 24-bit fade-out) goes through it; a linear equaliser would give out that noise
// shaped by its response, which the same noise 60 dB louder shows (measured, then lowered by
// 60 dB). The difference is the equaliser's own noise and tones.
struct SelfNoiseRow
{
    std::string entry;
    std::string setting; // readout +50 (boost) or -50 (cut), or the peer's nearest settings
    bool measured = false;
    double quietDbfs = 0.0;  // rms of the output in the quiet part
    double linearDbfs = 0.0; // what a linear equaliser with its response gives there
    std::string note;

    double addedDb() const { return quietDbfs - linearDbfs; }
};

std::vector<SelfNoiseRow> measureSelfNoise (const std::string& vst3Bundle, std::ostream& log);

void printSelfNoise (const std::vector<SelfNoiseRow>& rows, std::ostream& out);
} // namespace olvarbench
