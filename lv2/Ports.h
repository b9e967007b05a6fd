// The LV2 edition's ports, shared by the plug-in and its UI (the TTL files list the same
// indices and symbols). Controls come first, so both variants, stereo and mono, and their one
// UI agree on every control's index; the audio ports follow.
#pragma once

#include "core/Parameters.h"

#include <cstdint>

namespace olvar::lv2
{

enum Port : std::uint32_t
{
    // Inputs: the three parameters in the table's order, then the host's bypass (lv2:enabled).
    enablePort = core::enableIndex,
    mainPort = core::mainIndex,
    pitchPort = core::pitchIndex,
    activePort = core::numParameters,

    // Outputs: what the editor shows that comes from the audio thread.
    lowGainPort = 4,      // the 128 Hz band's gain after the balance, in dB
    highGainPort = 5,     // the 8 kHz band's gain after the balance, in dB
    overloadLeftPort = 6, // the held overload lamps, 0 or 1
    overloadRightPort = 7,
    updatePort = 8,       // 1 once the instance's update check found a newer version

    firstAudioPort = 9,
    numControlPorts = firstAudioPort
};

// Audio ports: the inputs, then the outputs, one per channel.
constexpr std::uint32_t numAudioPorts (int channels) { return 2u * (std::uint32_t) channels; }

} // namespace olvar::lv2
