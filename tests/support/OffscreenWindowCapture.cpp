/*
 * Redirects an X window into off-screen storage over an X connection of its own, and copies that
 * storage into a juce::Image on request. The constructor opens the connection and starts the
 * redirection, capture reads the window afresh each time, and the destructor closes the
 * connection. Channel turns the visual's colour masks into 8-bit values.
 */
#include "OffscreenWindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace
{
::Display* asDisplay (void* display)
{
    return static_cast<::Display*> (display);
}

// The position and width of a colour channel in a pixel value, from its mask.
struct Channel
{
    explicit Channel (unsigned long mask)
    {
        // Moves the lowest set bit down to bit 0: the mask 0xff0000 gives shift 16 and maximum
        // 255. An empty mask would loop for ever without the zero test; it ends with maximum 0.
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        maximum = mask;
    }

    juce::uint8 of (unsigned long pixel) const
    {
        // Scales a channel of any width to 0..255: with 5 bits, 31 gives 255 and 16 gives 131. The
        // test avoids dividing by zero for an empty mask.
        return maximum == 0 ? 0 : (juce::uint8) (((pixel >> shift) & maximum) * 255 / maximum);
    }

    int shift = 0;
    unsigned long maximum = 0;
};
} // namespace

OffscreenWindowCapture::OffscreenWindowCapture (unsigned long windowToRead)
    : display (XOpenDisplay (nullptr)), window (windowToRead)
{
    int eventBase = 0, errorBase = 0;

    if (display == nullptr || ! XCompositeQueryExtension (asDisplay (display), &eventBase, &errorBase))
        return;

    // The server maps the window again in its new storage, and both clients repaint it on the
    // exposure that follows.
    XCompositeRedirectWindow (asDisplay (display), window, CompositeRedirectAutomatic);
    XSync (asDisplay (display), False);
}

OffscreenWindowCapture::~OffscreenWindowCapture()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display)); // which also ends the redirection
}

juce::Image OffscreenWindowCapture::capture()
{
    if (display == nullptr)
        return {};

    XWindowAttributes attributes {};

    if (! XGetWindowAttributes (asDisplay (display), window, &attributes) || attributes.map_state != IsViewable)
        return {};

    // A window gets new storage when it is resized or mapped again, so the pixmap is named anew
    // for each capture.
    const auto pixmap = XCompositeNameWindowPixmap (asDisplay (display), window);
    auto* pixels = XGetImage (asDisplay (display), pixmap, 0, 0, (unsigned int) attributes.width, (unsigned int) attributes.height,
                              AllPlanes, ZPixmap);
    // The pixels are now a copy on this side, so the name can go before the null check and no path
    // leaks it.
    XFreePixmap (asDisplay (display), pixmap);

    if (pixels == nullptr)
        return {};

    const Channel red (attributes.visual->red_mask), green (attributes.visual->green_mask), blue (attributes.visual->blue_mask);
    juce::Image result (juce::Image::RGB, attributes.width, attributes.height, false);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (pixels, x, y);
            result.setPixelAt (x, y, juce::Colour (red.of (pixel), green.of (pixel), blue.of (pixel)));
        }

    XDestroyImage (pixels);
    return result;
}
