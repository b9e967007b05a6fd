// olvar-validate's random numbers: one generator for the whole run, seeded from --seed, so a
// run can be repeated case for case.
#pragma once

#include <cstdint>
#include <random>

namespace olvar::validate
{

void seedRandom (uint32_t seed);

std::mt19937& randomEngine();

float uniform (float low, float high);
int uniformInt (int low, int high);

// A parameter value in 0..1; the extremes come up often, as they are where filters misbehave.
float randomParameterValue();

} // namespace olvar::validate
