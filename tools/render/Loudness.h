// olvar-render's loudness meter (EBU R128), also used by the tests to measure rendered files.
#pragma once

#include <memory>
#include <vector>

namespace olvar::render
{

// Loudness and peaks by EBU R128 / ITU-R BS.1770, in the units a loudness meter shows.
// Levels of nothing (silence, or too little audio for a reading) are minus infinity.
struct LoudnessReading
{
    double integratedLufs;
    double rangeLu;
    double samplePeakDbfs;
    double truePeakDbtp;

    // False for silence, or for less than the 0.4 s an integrated reading needs.
    bool hasIntegrated() const;
};

// Measures audio fed to it block by block. A mono channel counts once, as BS.1770 weighs
// it; the two channels of stereo are left and right.
class LoudnessMeter
{
public:
    LoudnessMeter (int numChannels, double sampleRate);
    ~LoudnessMeter();

    LoudnessMeter (const LoudnessMeter&) = delete;
    LoudnessMeter& operator= (const LoudnessMeter&) = delete;

    // numSamples of each channel, full scale at +-1.
    void add (const double* const* channels, int numSamples);

    LoudnessReading getReading() const;

private:
    struct State;
    std::unique_ptr<State> state;
    int numChannels;
    std::vector<double> interleaved;
};

} // namespace olvar::render
