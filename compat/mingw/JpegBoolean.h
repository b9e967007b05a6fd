#pragma once

// Debian's JUCE reads the system's jpeglib.h inside its namespace juce::jpeglibNamespace and then
// names jpeglibNamespace::boolean. libjpeg-turbo's Windows configuration leaves that type to
// Windows' rpcndr.h (the same unsigned char) when that header was read first, as it is in JUCE,
// so for MinGW builds the name is given to the namespace here, before JUCE's graphics module.
namespace juce
{
namespace jpeglibNamespace
{
typedef unsigned char boolean;
}
}
