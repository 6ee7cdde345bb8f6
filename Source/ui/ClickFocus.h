#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps the keys where the user's last click put them.

    When a click lands in a window embedded in a host's window, the window manager or the host
    often moves X's input focus to its own window first, and the plug-in's window takes it back as
    the click gives one of its fields the keys. The framework's window then hears that it lost the
    focus and got it again, and on getting it again it hands the keys back to the component that
    had them when it lost them: the field clicked before, not the one clicked now. Typed keys
    would go to the wrong field (a password into the e-mail field, in clear).

    At each click this notes what the click gave the keys to (also what the click's action gave
    them to, such as a name field that a button opens) and the component the window would hand
    them back to. If the keys go back there before anything else happened (no other click, no key
    typed), they are given again to what the click chose, its caret and selection as the click
    left them. Focus changes by the keyboard (Tab) or by a later click are left alone.

    Every plug-in window holds a Scope; the listeners run while any Scope exists.
    Message thread (or the message manager's lock held) only. */
class ClickFocus : private juce::MouseListener,
                   private juce::FocusChangeListener,
                   private juce::KeyListener
{
public:
    /** Keeps the process's listeners installed for as long as it exists. */
    class Scope
    {
    private:
        juce::SharedResourcePointer<ClickFocus> shared;
    };

    ClickFocus();
    ~ClickFocus() override;

private:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** The component that should have the keys now: watched for keys typed into it. */
    void choose (juce::Component* component);
    void forget();

    // What the last click gave the keys to, and what the window would hand them back to when it
    // gets the focus again; both null when nothing is watched.
    juce::Component::SafePointer<juce::Component> chosen, handBack;

    JUCE_DECLARE_NON_COPYABLE (ClickFocus)
};
