#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>

// How far a picture at twice the size is from one at the normal size once each of its 2 x 2
// blocks is averaged: channel levels (0 to 255) of premultiplied colours, so transparent
// pixels count by their coverage alone. `shift` moves the twice-size picture by whole pixels
// of its own first (to see whether the two line up better some other way); what it moves in
// from outside counts as transparent.
struct HalvedImageDifference
{
    double meanLevels = 0.0;      // mean absolute difference over every channel of every pixel
    double farFraction = 0.0;     // fraction of pixels with a channel off by more than `farLevels`
    int largestLevels = 0;
};

inline HalvedImageDifference differenceWhenHalved (const juce::Image& twiceSize, const juce::Image& normal, int farLevels,
                                                   juce::Point<int> shift = {})
{
    HalvedImageDifference result;

    if (twiceSize.getWidth() != 2 * normal.getWidth() || twiceSize.getHeight() != 2 * normal.getHeight())
    {
        result.meanLevels = result.farFraction = 1.0e9;
        return result;
    }

    const auto premultiplied = [] (juce::Colour c, int channel)
    {
        const auto alpha = c.getFloatAlpha();
        const float values[] { c.getFloatRed() * alpha, c.getFloatGreen() * alpha, c.getFloatBlue() * alpha, alpha };
        return values[channel] * 255.0f;
    };

    double total = 0.0;
    int far = 0;

    for (int y = 0; y < normal.getHeight(); ++y)
        for (int x = 0; x < normal.getWidth(); ++x)
        {
            auto pixelIsFar = false;

            for (int channel = 0; channel < 4; ++channel)
            {
                float sum = 0.0f;

                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += premultiplied (twiceSize.getPixelAt (2 * x + dx - shift.x, 2 * y + dy - shift.y), channel);

                const auto difference = (int) std::lround (std::abs (sum * 0.25f - premultiplied (normal.getPixelAt (x, y), channel)));
                total += difference;
                result.largestLevels = juce::jmax (result.largestLevels, difference);
                pixelIsFar = pixelIsFar || difference > farLevels;
            }

            far += pixelIsFar ? 1 : 0;
        }

    const auto pixels = (double) (normal.getWidth() * normal.getHeight());
    result.meanLevels = total / (pixels * 4.0);
    result.farFraction = (double) far / pixels;
    return result;
}
