#pragma once

#include <juce_graphics/juce_graphics.h>

// Loads one of the editor's images from the repository (OLVAR_IMAGE_FOLDER), to compare a
// picture of the editor against.
inline juce::Image loadEditorImage (const char* name)
{
    return juce::ImageFileFormat::loadFrom (juce::File (OLVAR_IMAGE_FOLDER).getChildFile (name));
}

// Whether every fully opaque pixel of `area` in `piece` appears unchanged in `picture` with the
// area's top-left at (x, y). Pixels that fall outside `clip` are not compared.
inline bool opaquePixelsAt (const juce::Image& picture, const juce::Image& piece, juce::Rectangle<int> area,
                            int x, int y, juce::Rectangle<int> clip)
{
    int compared = 0;

    for (int row = 0; row < area.getHeight(); ++row)
        for (int column = 0; column < area.getWidth(); ++column)
        {
            const auto source = piece.getPixelAt (area.getX() + column, area.getY() + row);

            if (source.getAlpha() != 255 || ! clip.contains (x + column, y + row))
                continue;

            ++compared;

            if (picture.getPixelAt (x + column, y + row) != source)
                return false;
        }

    return compared > 0;
}

inline bool opaquePixelsAt (const juce::Image& picture, const juce::Image& piece, int x, int y)
{
    return opaquePixelsAt (picture, piece, piece.getBounds(), x, y, picture.getBounds());
}
