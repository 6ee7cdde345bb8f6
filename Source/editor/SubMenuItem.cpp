#include "editor/SubMenuItem.h"

SubMenuItem::SubMenuItem (Build buildToUse) : juce::PopupMenu::CustomComponent (false), build (std::move (buildToUse))
{
}

void SubMenuItem::make (juce::PopupMenu::Item& item, Build build)
{
    // A submenu of its own, empty until shown: the framework treats the entry as a submenu
    // (not as an item that can be chosen) whatever build() will give.
    item.itemID = 0;
    item.subMenu = std::make_unique<juce::PopupMenu>();
    item.customComponent = new SubMenuItem (std::move (build));
}

juce::PopupMenu SubMenuItem::buildSubMenu() const
{
    return build ? build() : juce::PopupMenu();
}

const juce::PopupMenu* SubMenuItem::subMenuOf (const juce::PopupMenu::Item& item, juce::PopupMenu& storage)
{
    if (auto* lazy = dynamic_cast<SubMenuItem*> (item.customComponent.get()))
    {
        storage = lazy->buildSubMenu();
        return &storage;
    }
    return item.subMenu.get();
}

void SubMenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    // Asked once by the window's entry that shows this component, right after the entry has
    // taken its own copy of the item: that copy is the one the window opens the submenu from.
    // (The copy belongs to the window's entry, not to a const object: it may be written.)
    if (auto* shown = const_cast<juce::PopupMenu::Item*> (getItem()))
        if (shown->subMenu == nullptr || shown->subMenu->getNumItems() == 0)
            shown->subMenu = std::make_unique<juce::PopupMenu> (buildSubMenu());

    const juce::PopupMenu::Options options;
    const auto* item = getItem();
    getLookAndFeel().getIdealPopupMenuItemSizeWithOptions (item != nullptr ? item->text : getName(), false, -1,
                                                           idealWidth, idealHeight, options);
    // The window sets this component inside its entry's borders; a plain entry fills the entry.
    idealWidth += 2 * getLookAndFeel().getPopupMenuBorderSizeWithOptions (options);
}

void SubMenuItem::paint (juce::Graphics& g)
{
    if (const auto* item = getItem())
        getLookAndFeel().drawPopupMenuItemWithOptions (g, getLocalBounds(), isItemHighlighted(), *item, {});
}
