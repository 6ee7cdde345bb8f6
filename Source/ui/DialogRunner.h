#pragma once

#include "ui/DialogContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way the window code shows a dialog window.

    Dialogs run in the framework's asynchronous form (the dialog window's asynchronous launch):
    launching returns at once, the rest of the window keeps running, and the continuation runs
    later on the message thread with how the dialog ended, and only while the requester still
    exists. A dialog whose requester is deleted while it is open is closed.

    A dialog ends in one of three ways: its content calls DialogContent::closeDialog with a
    result; the user presses the window's close button; or the user presses Escape (when the
    dialog allows it). The content is not owned by the dialog: the caller keeps it alive until
    the continuation has run (a member, or a shared pointer captured by the continuation).

    @code
    DialogRunner::launch (*this, { "Settings", &settings, 400, 420, background },
                          [this] (DialogRunner::Outcome outcome)
                          {
                              if (outcome.ending == DialogRunner::Ending::content && outcome.result == 1)
                                  applySettings();
                          });
    @endcode

    The product's runner is the default; a test process installs a scripted one. Message thread
    only; the installed runner is owned by whoever installed it and must outlive its
    installation. */
class DialogRunner
{
public:
    enum class Ending
    {
        content,     // the content called closeDialog
        closeButton, // the window's close button (or the requester went away)
        escapeKey    // Escape was pressed
    };

    struct Outcome
    {
        Ending ending = Ending::closeButton;
        int result = 0; // the content's result; 0 for the other endings
    };

    struct Dialog
    {
        juce::String title;
        juce::Component* content = nullptr; // not owned; may also be a DialogContent
        int width = 0;                      // the content's size
        int height = 0;
        juce::Colour background { juce::Colours::black };
        bool escapeCloses = true;
        bool nativeTitleBar = true;
        bool resizable = false;
    };

    using Continuation = std::function<void (Outcome)>;

    virtual ~DialogRunner() = default;

    //==============================================================================
    // [message]
    /** Sizes the content, shows it in a dialog centred around the requester and hands a
        DialogContent its close function. The continuation runs once, later, unless the
        requester is gone by then. */
    static void launch (juce::Component& requester, const Dialog& dialog, Continuation continuation);

    /** Deletes at once the windows of the product runner's open dialogs that were launched for
        `owner` or a component inside it (or whose requester is gone): a window that closes
        takes its dialogs with it, on its own thread, rather than leaving them to the
        framework's shutdown. Each ends as by its close button; its continuation runs only
        while its requester exists. Called with the message manager locked. */
    static void closeDialogsOf (juce::Component& owner);

    /** Installs a runner for this process (nullptr puts the product's back); returns the one
        installed before, nullptr for the product's. */
    static DialogRunner* install (DialogRunner* runner);

    /** The runner in use. */
    static DialogRunner& current();

protected:
    /** Shows the dialog and calls finished exactly once, never before returning. Returns the
        function through which the content ends the dialog with its result; calling it after
        the dialog has ended does nothing. */
    virtual std::function<void (int)> run (juce::Component& requester, const Dialog& dialog,
                                           std::function<void (Outcome)> finished) = 0;
};
