#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** Reads pixels as the X server shows them: a window's area of the root window (so child
    windows, such as an embedded plug-in view, and anything on top are included), or the
    names of the top-level windows. Plain Xlib; each call opens its own connection to the
    display named by DISPLAY and closes it again, so it never shares the framework's.
    Stateless; any thread. */
namespace XScreenGrab
{
struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // row by row, 0xAARRGGBB, alpha always 0xff
};

/** The pixels of the window with this X id, at its place on the screen (clipped to the
    screen). Returns false and an error text when there is no display or no such window. */
bool grabWindow (unsigned long windowId, Pixels& out, std::string& error);

/** The pixels of the whole screen. */
bool grabScreen (Pixels& out, std::string& error);
} // namespace XScreenGrab
