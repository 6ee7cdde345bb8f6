/*
 * Finds a rectangle in root window coordinates, copies that part of the root window from the
 * server and converts it to ARGB. The window and screen entry points differ only in how they get
 * the rectangle; clipping, fetching and conversion are shared. Each opens a connection, and closes
 * it on success and failure alike once it is open.
 */
#include "XScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace
{
/** Ignores X errors (a window that went away meanwhile) while one of the calls below runs; the
    handler that was installed before is put back afterwards. */
int ignoreErrors (Display*, XErrorEvent*)
{
    // Xlib ignores this value; what matters is that the handler returns, as the default one ends
    // the process.
    return 0;
}

// Scope guard: the handler is swapped for as long as the object lives.
class ErrorsIgnored
{
public:
    ErrorsIgnored() : previous (XSetErrorHandler (&ignoreErrors)) {}
    ~ErrorsIgnored() { XSetErrorHandler (previous); }

private:
    XErrorHandler previous;
};

// Counts the zero bits below the mask: 0xff00 gives 8. The test for 0 keeps an empty mask from
// looping forever.
int shiftOf (unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Extracts one colour and scales it to 0..255 whatever the width of its mask. With the 5-bit mask
// 0xf800, a value of 31 becomes 255 and 16 becomes 131.
std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    const auto value = (pixel & mask) >> shiftOf (mask);
    const auto max = mask >> shiftOf (mask);
    return (std::uint32_t) (value * 255 / max);
}

// Fills out only on success; on failure it sets error and leaves out as it was.
bool grabArea (Display* display, int x, int y, int w, int h, XScreenGrab::Pixels& out, std::string& error)
{
    const auto root = DefaultRootWindow (display);
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display, root, &rootAttributes);
    // The server rejects an area that reaches outside the root window, so it is clipped first.
    // With x = -10 and w = 100 the result covers columns 0 to 89 and is 90 wide.
    const int left = std::max (0, x), top = std::max (0, y);
    const int right = std::min (rootAttributes.width, x + w), bottom = std::min (rootAttributes.height, y + h);
    if (right <= left || bottom <= top)
    {
        error = "the window is not on the screen";
        return false;
    }

    auto* image = XGetImage (display, root, left, top, (unsigned) (right - left), (unsigned) (bottom - top), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        error = "the X server returned no image";
        return false;
    }

    out.width = right - left;
    out.height = bottom - top;
    out.argb.assign ((size_t) out.width * (size_t) out.height, 0);
    for (int row = 0; row < out.height; ++row)
        for (int col = 0; col < out.width; ++col)
        {
            const auto p = XGetPixel (image, col, row);
            out.argb[(size_t) row * (size_t) out.width + (size_t) col] =
                0xff000000u | (channel (p, image->red_mask) << 16) | (channel (p, image->green_mask) << 8)
                | channel (p, image->blue_mask);
        }
    // Frees the pixel data along with the image, so it has to follow the last XGetPixel.
    XDestroyImage (image);
    return true;
}
} // namespace

bool XScreenGrab::grabWindow (unsigned long windowId, Pixels& out, std::string& error)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display reachable";
        return false;
    }

    // Declared after the connection is open and destroyed on return, after XCloseDisplay, so
    // errors that arrive while closing are ignored too.
    const ErrorsIgnored errorsIgnored;
    bool ok = false;
    XWindowAttributes attributes {};
    Window child = 0;
    // The window's position on the root comes from translating its own origin, since the x and y
    // in its attributes are relative to its parent.
    int x = 0, y = 0;
    // The order matters: the size and map state used further down are filled in by this first
    // call. A branch that sets an error leaves ok false.
    if (XGetWindowAttributes (display, (Window) windowId, &attributes) == 0)
        error = "no such window";
    else if (attributes.map_state != IsViewable)
        error = "the window is not shown";
    else if (XTranslateCoordinates (display, (Window) windowId, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        error = "the window is on another screen";
    else
        ok = grabArea (display, x, y, attributes.width, attributes.height, out, error);

    XCloseDisplay (display);
    return ok;
}

bool XScreenGrab::grabScreen (Pixels& out, std::string& error)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        error = "no X display reachable";
        return false;
    }
    // The root window's own size is the rectangle, so the clipping in grabArea leaves it whole.
    XWindowAttributes rootAttributes {};
    XGetWindowAttributes (display, DefaultRootWindow (display), &rootAttributes);
    const bool ok = grabArea (display, 0, 0, rootAttributes.width, rootAttributes.height, out, error);
    XCloseDisplay (display);
    return ok;
}
