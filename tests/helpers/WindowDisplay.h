#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/ToolProcess.h"

#include <XScreenGrab.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <vector>

namespace tessivar::test
{
/** Real-window suites (their names end in "WindowTest") run on the display named by
    TESSIVAR_TEST_DISPLAY, which tools/run-tests.sh's window check sets after starting Xvfb with a
    window manager; never on the developer's own DISPLAY. Points DISPLAY at it and returns true
    when it is set and reachable (call first thing, before any window exists); false otherwise,
    and the test skips itself. */
inline bool useTestDisplay()
{
    const char* display = std::getenv ("TESSIVAR_TEST_DISPLAY");
    if (display == nullptr || *display == 0)
        return false;
    setenv ("DISPLAY", display, 1);
    XScreenGrab::Pixels screen;
    std::string error;
    return XScreenGrab::grabScreen (screen, error);
}

#define TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY()                                                              \
    if (! tessivar::test::useTestDisplay())                                                               \
    GTEST_SKIP() << "no test display: TESSIVAR_TEST_DISPLAY names none that is reachable (see tools/run-tests.sh)"

/** Runs the message loop until the condition holds or the time is up; true when it held. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

/** Runs xdotool on the test display with these arguments, serving the message loop meanwhile
    (the windows it acts on belong to this process); killed after timeoutMs. */
inline ToolRun runXdotool (const juce::StringArray& args, int timeoutMs = scaledMs (10000))
{
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    auto run = runTool (command, timeoutMs, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); });
    run.output = run.output.trim();
    return run;
}

/** Runs the message loop until a click or press just made is heard (the condition holds), moving
    the pointer a pixel back and forth now and then as a resting hand does; true when it held.
    The framework reads X's events when its connection has new data: a press that X sent while
    one of its timers was asking X where the pointer is (a menu's does, 20 times a second) waits
    in the client's queue for the next event, and a pointer that lies perfectly still sends none.
    For the still spot of a click, whose target stays under the pointer. */
inline bool pumpUntilClickHeard (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (int nudge = 0;; ++nudge)
    {
        if (pumpUntil (condition, 250))
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        runXdotool ({ "mousemove_relative", "--", "0", nudge % 2 == 0 ? "1" : "-1" });
    }
}

/** The X id of the window the window manager holds active now; empty when none is. */
inline juce::String activeWindow()
{
    const auto run = runXdotool ({ "getactivewindow" });
    return run.exitCode == 0 ? run.output : juce::String();
}

/** Makes the window with this X id the active one (raised, holding the keyboard focus), as a
    click on its frame does, and waits until the window manager says it is, asking again now
    and then: another window of the process (or of another) may still be taking the focus when
    it is first asked. True when it is active; false after timeoutMs. */
inline bool activateWindow (const juce::String& id, int timeoutMs = scaledMs (10000))
{
    if (id.isEmpty())
        return false;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        if (activeWindow() == id)
            return true;
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        runXdotool ({ "windowactivate", id });
        pumpUntil ([&] { return activeWindow() == id; }, 1000);
    }
}

/** Gives the keyboard focus to the window with this X id and waits until X says it holds it;
    true when it does. For a menu's window, which the window manager leaves alone and so never
    makes active: the menu, modal, takes the focus back from any other window of the process,
    its owner included. */
inline bool focusMenuWindow (const juce::String& id, int timeoutMs = scaledMs (10000))
{
    const auto focused = [&] { return runXdotool ({ "getwindowfocus" }).output == id; };
    if (id.isEmpty())
        return false;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! focused())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        runXdotool ({ "windowfocus", id });
        pumpUntil (focused, 1000);
    }
    return true;
}

/** The X id of the top-level window the component shows in; empty when it has none. */
inline juce::String windowOf (const juce::Component& c)
{
    auto* peer = c.getTopLevelComponent()->getPeer();
    return peer != nullptr ? juce::String ((juce::pointer_sized_uint) peer->getNativeHandle()) : juce::String();
}

/** Clicks a point of the window with this X id (in its own coordinates) with the pointer, as
    the user does. The window is made the active one first, and again right before the click if
    it lost that while the pointer moved, so that the click is neither taken as the one that
    activates it nor lands on another window that was active in front of it. A move with --sync
    waits for the pointer to change place, so it first leaves the spot. */
inline bool clickInWindow (const juce::String& id, juce::Point<int> p, int button = 1)
{
    return activateWindow (id)
           && runXdotool ({ "mousemove", "--window", id, juce::String (p.x + 150), juce::String (p.y - 150), "mousemove", "--sync",
                            "--window", id, juce::String (p.x), juce::String (p.y), "sleep", "0.2" })
                      .exitCode
                  == 0
           && activateWindow (id) && runXdotool ({ "click", juce::String (button) }).exitCode == 0;
}

/** Clicks a point of the component (in its own coordinates), as clickInWindow does. The point
    is found from where the component lies in its window, never from where the framework
    believes the window lies on the screen: that can still be the place it had before the window
    manager framed it, a title bar's height away. */
inline bool clickOnScreenAt (const juce::Component& c, juce::Point<int> p, int button = 1)
{
    return clickInWindow (windowOf (c), c.getTopLevelComponent()->getLocalPoint (&c, p), button);
}

/** Clicks the middle of the component, as clickOnScreenAt does. */
inline bool clickOnScreen (juce::Component& c, int button = 1)
{
    return clickOnScreenAt (c, c.getLocalBounds().getCentre(), button);
}

/** What a click on the component found, for a failure to say: where the component and its
    window are, whether it takes clicks, and where the pointer is and which window holds it. */
inline juce::String describeClickSpot (juce::Component& c)
{
    juce::String text;
    text << "clicks not taken by \"" << c.getName() << "\" (" << c.getComponentID() << "): screen bounds "
         << c.getScreenBounds().toString() << ", showing " << (int) c.isShowing() << ", enabled "
         << (int) c.isEnabled();
    if (auto* peer = c.getPeer())
    {
        const auto id = juce::String ((juce::pointer_sized_uint) peer->getNativeHandle());
        text << "; its window " << id << " at " << peer->getBounds().toString() << ", X says "
             << runXdotool ({ "getwindowgeometry", id }).output.replace ("\n", " ");
    }
    text << "; pointer " << runXdotool ({ "getmouselocation" }).output << "; active window "
         << runXdotool ({ "getactivewindow" }).output;
    return text;
}

/** Clicks the component until what the click should bring about holds, reading its place
    afresh each time: a window manager that moves or focuses the window late can take the
    first click. Gives up after a few tries spread over timeoutMs; true when it held. A try is
    made only while the component still shows, so a click that landed late never falls through
    to whatever lies beneath. */
inline bool clickUntil (juce::Component& c, const std::function<bool()>& condition, int timeoutMs = scaledMs (9000))
{
    constexpr int tries = 3;
    for (int i = 0; i < tries; ++i)
    {
        if (! c.isShowing())
            return pumpUntil (condition, timeoutMs / tries);
        if (! clickOnScreen (c))
        {
            std::cerr << describeClickSpot (c) << std::endl;
            return false;
        }
        if (pumpUntil (condition, timeoutMs / tries))
            return true;
    }
    std::cerr << describeClickSpot (c) << std::endl;
    return false;
}

/** The folder the window checks leave their screenshots in, for a person to look at. */
inline juce::File windowCheckFolder()
{
    const auto folder = juce::File (TESSIVAR_BINARY_DIR).getChildFile ("window-checks");
    folder.createDirectory();
    return folder;
}

/** Saves the screen as the X server shows it into the window-check folder as NAME.png. */
inline bool saveScreen (const juce::String& name)
{
    XScreenGrab::Pixels pixels;
    std::string error;
    if (! XScreenGrab::grabScreen (pixels, error))
        return false;
    juce::Image image (juce::Image::RGB, pixels.width, pixels.height, false);
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));
    }
    const auto file = windowCheckFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

/** The X id of the one window whose name is exactly this title, waiting for it to appear;
    empty when none appears. */
inline juce::String findWindow (const juce::String& title)
{
    const auto run = runXdotool ({ "search", "--sync", "--onlyvisible", "--name", "^" + title + "$" });
    return run.exitCode == 0 ? run.output.upToFirstOccurrenceOf ("\n", false, false).trim() : juce::String();
}

/** The windows on the desktop other than the owner, such as open menu windows, latest last
    (tooltips left out). */
inline std::vector<juce::Component*> menuWindows (const juce::Component& owner)
{
    std::vector<juce::Component*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != &owner && c->isShowing() && dynamic_cast<juce::TooltipWindow*> (c) == nullptr)
            found.push_back (c);
    return found;
}

/** The shown item components of a menu window, top to bottom. */
inline std::vector<juce::Component*> itemsOf (juce::Component& menuWindow)
{
    std::vector<juce::Component*> items;
    for (auto* c : menuWindow.getChildren())
        if (c->isVisible() && c->getHeight() > 0)
            items.push_back (c);
    std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
    return items;
}

/** A plain top-level window on the test display that asks for menus, dialogs and boxes. */
struct OwnerWindow : juce::Component
{
    OwnerWindow (const juce::String& name, juce::Rectangle<int> bounds, juce::Colour background = juce::Colour (0xff222222))
        : colour (background)
    {
        setName (name);
        setBounds (bounds);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
        toFront (true);
    }
    ~OwnerWindow() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    /** Waits until the window shows, lets the window manager place it and makes it the active
        window; false when it never shows or never becomes active. */
    bool waitUntilShown()
    {
        if (! pumpUntil ([&] { return isShowing(); }, 5000))
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        return activateWindow (windowOf (*this));
    }

    const juce::Colour colour;
};
} // namespace tessivar::test
