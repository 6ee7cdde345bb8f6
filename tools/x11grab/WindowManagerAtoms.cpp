#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
// The atoms the framework reads with "only if it exists" and then names as a property (or
// sends as a message type) on its windows without checking that it got one.
const char* const frameworkAtoms[] = { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                       "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                       "_NET_FRAME_EXTENTS" };
} // namespace

WindowManagerAtoms::WindowManagerAtoms()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == 0)
        return;
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;
    for (const char* atom : frameworkAtoms)
    {
        if (XInternAtom (d, atom, True) == None)
        {
            XInternAtom (d, atom, False);
            ++numCreated;
        }
    }
    XSync (d, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}
