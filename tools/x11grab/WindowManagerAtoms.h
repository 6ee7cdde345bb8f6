#pragma once

/** Makes sure the display has the window manager's atoms that the framework only looks up (and
    never creates) before it sets them on a new window: WM_PROTOCOLS among them. A display that
    never had a window manager lacks them, and the framework's first window then dies with an X
    error (BadAtom in X_ChangeProperty). Create one before the framework opens the display; it
    keeps a connection of its own open while it lives, so that a display that resets when its
    last client goes keeps the atoms as long as the framework needs them. Does nothing without
    a display (DISPLAY unset or unreachable). Plain Xlib; construct it on the main thread. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

    WindowManagerAtoms (const WindowManagerAtoms&) = delete;
    WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    /** How many of the atoms this had to create: 0 when a window manager had made them. */
    int created() const { return numCreated; }

private:
    void* display = nullptr; // ::Display*
    int numCreated = 0;
};
