#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way the window code shows a message box (an error or a notice with one "OK" button)
    or asks a question (a confirming button and "Cancel").

    Boxes run in the framework's asynchronous form: showing one returns at once, and the
    optional continuation runs later on the message thread when the box has been dismissed,
    and only while the requester (when one is given) still exists.

    The product's runner is the default; a test process installs a scripted one that records
    each box (icon, title, text) and dismisses it. Message thread only; the installed runner is
    owned by whoever installed it and must outlive its installation. */
class MessageBoxRunner
{
public:
    struct Box
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::String title;
        juce::String text;
    };

    virtual ~MessageBoxRunner() = default;

    //==============================================================================
    // [message]
    /** Shows the box, placed over the requester when one is given (it may be null). The
        continuation (may be empty) runs once after dismissal, unless the requester is gone. */
    static void showAsync (juce::Component* requester, const Box& box, std::function<void()> continuation = {});

    /** Asks the question with a confirming button (its text given) and "Cancel". The answer
        runs once after the box closes, true only for the confirming button, unless the
        requester is gone. */
    static void askAsync (juce::Component* requester, const Box& box, const juce::String& confirmText,
                          std::function<void (bool confirmed)> answer);

    /** Closes at once the product runner's open boxes that were shown for `owner` or a
        component inside it, or whose requester is gone: a window that closes takes its boxes
        with it, on its own thread, rather than leaving them to the framework's shutdown. A
        continuation still runs only while its requester exists. Called with the message
        manager locked (on the message thread, or by a host that holds its lock). */
    static void closeBoxesOf (juce::Component& owner);

    /** Installs a runner for this process (nullptr puts the product's back); returns the one
        installed before, nullptr for the product's. */
    static MessageBoxRunner* install (MessageBoxRunner* runner);

    /** The runner in use. */
    static MessageBoxRunner& current();

protected:
    /** Shows the box and calls dismissed exactly once, never before returning. */
    virtual void run (juce::Component* requester, const Box& box, std::function<void()> dismissed) = 0;

    /** Asks and calls answered exactly once, never before returning. A runner that cannot ask
        shows the box and declines. */
    virtual void runQuestion (juce::Component* requester, const Box& box, const juce::String& confirmText,
                              std::function<void (bool)> answered);
};
