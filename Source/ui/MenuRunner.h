#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way the window code shows a popup menu.

    A host's message loop must never be re-entered from the plug-in (hosts deadlock on nested
    loops), so menus always run in the framework's asynchronous form and what the caller does
    with the choice runs in a continuation. The continuation runs later on the message thread,
    and only while the component that asked for the menu still exists: a broadcast handled
    while the menu is open may have rebuilt the window. A continuation that acts on some other
    component too (a strip, a row) checks that one itself through its own SafePointer.

    @code
    juce::PopupMenu menu;
    menu.addItem (1, "Remove");
    MenuRunner::showAsync (*this, menu, juce::PopupMenu::Options().withMousePosition(),
                      [this, row = juce::Component::SafePointer<Row> (row)] (int result)
                      {
                          if (result == 1 && row != nullptr)
                              removeRow (*row);
                      });
    @endcode

    The product's runner is the default; a test process installs a scripted one that records
    each menu and answers it with a scripted choice. Message thread only; the installed runner is
    owned by whoever installed it and must outlive its installation. */
class MenuRunner
{
public:
    /** The chosen item id, or 0 when the menu was dismissed. */
    using Continuation = std::function<void (int result)>;

    virtual ~MenuRunner() = default;

    //==============================================================================
    // [message]
    /** Shows the menu for the requester. When the options name no target component, the
        requester becomes the target (the menu closes if it is deleted) and the options' screen
        area is kept. The continuation runs once, later, unless the requester is gone by then. */
    static void showAsync (juce::Component& requester, const juce::PopupMenu& menu,
                           const juce::PopupMenu::Options& options, Continuation continuation);

    /** Installs a runner for this process (nullptr puts the product's back); returns the one
        installed before, nullptr for the product's. */
    static MenuRunner* install (MenuRunner* runner);

    /** The runner in use. */
    static MenuRunner& current();

protected:
    /** Shows the menu and calls answer exactly once, never before returning. */
    virtual void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                      std::function<void (int)> answer) = 0;
};
