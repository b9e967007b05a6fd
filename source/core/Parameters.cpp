/*
 * Turns a raw setting into a value the amount may hold, and that value into the number the editor
 * shows.
 */
#include "Parameters.h"

#include <cmath>

namespace olvar::core
{

float legalAmount (const ParameterDefinition& amount, float value) noexcept
{
    const auto range = amount.maximum - amount.minimum;
    auto proportion = (value - amount.minimum) / range;
    proportion = proportion < 0.0f ? 0.0f : (proportion > 1.0f ? 1.0f : proportion);
    auto snapped = amount.minimum + range * proportion;
    // Adding 0.5 before the floor rounds to the nearest step: with step 0.001, 0.5004 gives 500.9,
    // then 500, so 0.5.
    snapped = amount.minimum + amount.step * std::floor ((snapped - amount.minimum) / amount.step + 0.5f);
    return snapped <= amount.minimum ? amount.minimum : (snapped >= amount.maximum ? amount.maximum : snapped);
}

double readoutValueFor (float value) noexcept
{
    // The product is formed in single precision, then widened.
    return (double) (200.0f * value) - 100.0;
}

} // namespace olvar::core
