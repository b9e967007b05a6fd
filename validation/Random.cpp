// olvar-validate's random numbers.
#include "Random.h"

namespace olvar::validate
{

void seedRandom (uint32_t seed)
{
    randomEngine().seed (seed);
}

std::mt19937& randomEngine()
{
    // Built on the first call, whatever the order of static initialisation. Until seedRandom runs
    // it has the standard's default seed.
    static std::mt19937 engine;
    return engine;
}

float uniform (float low, float high) { return std::uniform_real_distribution<float> (low, high) (randomEngine()); }
int uniformInt (int low, int high) { return std::uniform_int_distribution<int> (low, high) (randomEngine()); }

float randomParameterValue()
{
    // Both bounds are included, so of six equal outcomes one gives 0, one gives 1 and four draw
    // from the range between.
    switch (uniformInt (0, 5))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        default: return uniform (0.0f, 1.0f);
    }
}

} // namespace olvar::validate
