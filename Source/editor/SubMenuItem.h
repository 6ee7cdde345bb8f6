#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A submenu entry whose items are made only when the menu that holds it is shown, so that a
    large menu tree costs, when it is built, one entry per submenu instead of all its items.

    @code
    juce::PopupMenu::Item item (categoryName);
    SubMenuItem::make (item, [level] { return buildLevel (level); });
    menu.addItem (std::move (item));
    @endcode

    The framework copies a menu's items into the window that shows them and opens a submenu from
    that copy. When the window lays out this entry, it fills the copy's submenu from build(); the
    item kept in the menu itself holds an empty submenu, so each showing builds its submenu
    afresh (from the records as they stand then). build() runs on the message thread while a menu
    window opens; it must not assume that whatever it captured is still there.

    The entry draws itself as the look and feel draws a plain submenu entry. Message thread only;
    owned by the menu it is added to. */
class SubMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    using Build = std::function<juce::PopupMenu()>;

    // [message]
    /** Turns item (its text and enabled state set) into a submenu entry filled by build. */
    static void make (juce::PopupMenu::Item& item, Build build);

    /** The submenu's items as they would be shown now. */
    juce::PopupMenu buildSubMenu() const;

    /** The submenu of item: its items as shown when it is a SubMenuItem, else its own submenu,
        else null. What a test or tool that walks a menu tree uses in place of item.subMenu. */
    static const juce::PopupMenu* subMenuOf (const juce::PopupMenu::Item& item, juce::PopupMenu& storage);

    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

private:
    explicit SubMenuItem (Build build);

    Build build;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubMenuItem)
};
