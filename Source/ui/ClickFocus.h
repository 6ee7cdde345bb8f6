#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** Keeps the keys where the user's last click put them.

    When a click lands in a window embedded in a host's window, the window manager or the host
    often moves X's input focus to its own window first, and the plug-in's window takes it back as
    the click gives one of its fields the keys. The framework's window then hears that it lost the
    focus and got it again, and on getting it again it hands the keys back to the component that
    had them when it lost them: the field clicked before, not the one clicked now. Typed keys
    would go to the wrong field (a password into the e-mail field, in clear). A host that is busy
    at the click delivers these events late and in any order: the window's "focus back" may come
    after keys that were typed into the clicked field.

    So each click starts a watch on what the click gave the keys to (also what the click's action
    gave them to, such as a name field that a button opens), the chosen component. The watch
    lasts until the next click or a key that may move the keys on (Tab, Return, Escape); keys
    typed into the chosen component keep it. While it lasts:
    - A key that reaches a component the window can hand the keys back to (the one that had them
      at the window's last focus loss, or its first field) gives the keys to the chosen
      component again, then goes there; nothing typed reaches the other component.
    - The window's handing back seen without a key (the focus change is heard a moment later)
      gives the keys to the chosen component again as well.
    - A chosen field that selects all its text when it gets the keys (selectAllWhenFocused)
      does not do so: a focus round trip leaves its caret and selection as they are. It selects
      all again once the watch ends, so a real focus change (Tab, a click into another field)
      still selects its text.
    - A single click inside the field that had the keys places the caret where clicked, even
      when the window manager took the focus away just before the click arrived.
    Focus changes by the keyboard (Tab) or by a later click are left alone; one made by the
    program to a third component moves the watch there.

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

    /** Makes the field select all its text when it gets the keys by a real focus change, in a way
        the watch can see (the framework does not say whether a field does). */
    static void selectAllWhenFocused (juce::TextEditor& field);

    /** True for keys that may move the keys on to another component or act on the window. */
    static bool movesFocus (const juce::KeyPress& key);

private:
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    /** Watches `component` as the one that should have the keys now. */
    void choose (juce::Component* component);
    void forget();
    void listenTo (juce::Component* component);

    /** Gives the keys to the chosen component again, its caret and selection as they were;
        false when it can no longer take them (the watch then ends). */
    bool giveBack();
    bool isHandBack (const juce::Component* component) const;

    /** Notes what had the keys before a mouse event changes them. */
    void noteOwner();

    struct FieldState
    {
        juce::Component::SafePointer<juce::TextEditor> field;
        int caret = 0;
        juce::Range<int> selection;

        void take (juce::Component* component);
        void restore() const;
    };

    // What the last click gave the keys to; null when nothing is watched.
    juce::Component::SafePointer<juce::Component> chosen;
    // The components the window may hand the keys back to while the watch lasts, each listened to.
    struct HandBack
    {
        juce::Component::SafePointer<juce::Component> component;
        FieldState state; // its caret and selection when the click came, for a field
    };
    std::array<HandBack, 2> handBack;
    // The chosen field whose select-all-when-focused is off while it is watched.
    juce::Component::SafePointer<juce::TextEditor> suspended;
    // What had the keys as last seen, a window's focus loss not counted.
    juce::Component::SafePointer<juce::Component> owner;

    JUCE_DECLARE_NON_COPYABLE (ClickFocus)
};
