#pragma once

// The three parameters in the order hosts see them: the one table from which the plug-in's
// parameters, its saved state, the LV2 edition and the editor take identity, name, range,
// default and step. The build reads the entries for the LV2 description (cmake/ParameterTable.cmake),
// so each stays on the lines it is on, in this form.

#include <array>

namespace olvar::core
{

enum class ParameterKind { toggle, amount };

struct ParameterDefinition
{
    const char* id;     // what hosts' automation and saved states know it by: never changes
    const char* name;
    ParameterKind kind;
    float minimum, maximum, defaultValue, step;
    const char* description; // one line for hosts that show one (the LV2 description)
};

enum ParameterIndex { enableIndex, mainIndex, pitchIndex, numParameters };

inline constexpr std::array<ParameterDefinition, numParameters> parameters { {
    { "dbEnable", "Enable", ParameterKind::toggle, 0.0f, 1.0f, 1.0f, 1.0f, "" },
    { "dbMain", "Level", ParameterKind::amount, 0.0f, 1.0f, 0.5f, 0.001f,
      "0.5 is flat; above raises, below lowers the low and high bands" },
    { "dbPitch", "Pitch", ParameterKind::amount, 0.0f, 1.0f, 0.5f, 0.001f,
      "Balance: towards 0 keeps the low bands, towards 1 the high bands" },
} };

// The value an amount holds when set to a finite value: clamped to its range and snapped to its
// step with the plug-in parameters' single-precision rounding, so that every edition reads the
// same number from the same setting.
float legalAmount (const ParameterDefinition& amount, float value) noexcept;

// The editor's readout of an amount (0 to 1): -100 to 100, shown truncated toward zero.
double readoutValueFor (float value) noexcept;

} // namespace olvar::core
