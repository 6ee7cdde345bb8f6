#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/watch/WatchItem.h"

class Session;

/** The watch list right of the top panel (135 x 265), present while connected: up to six units
    or chains of the connected server that the user keeps an eye on, each with its status
    refreshed every second, and the system alert when a watched unit leaves "Unavailable" while
    the setting "watchAudioAlert" is "yes".

    The list is kept per server name in the user settings, under the root's "serverData":
    a "Server" element with that "name" holds "watchEquipIds", whose "Equip" children carry the
    watched "equipId" and, for an entry added from a chain, the chain's "name". Building the
    panel creates what is missing and saves. A stored unit that the connected server does not
    offer shows no row and stays stored.

    "Add" offers the units by the category words "compressor", "limiter", "equalizer",
    "multi_function" and "utility" and the chains by their own ids (menu ids 1000 + unit id and
    20000 + chain id); it does nothing at six rows or more. A right click, or a left click with
    Ctrl, on a row offers "Remove", which removes the first stored entry of that unit and the
    clicked row. Menus run through the MenuRunner.

    @code
    watchComp = std::make_unique<WatchComp> (session, session->getServerName(), &lookAndFeel);
    @endcode

    Ownership: owned by the plug-in window from "server connected" to "server disconnected"; the
    Session and the look and feel are not owned and outlive it. Message thread only. */
class WatchComp : public juce::Component,
                  private juce::Timer,
                  private juce::Button::Listener
{
public:
    static constexpr int maxRowsToAdd = 6;
    static constexpr int refreshIntervalMs = 1000;
    static constexpr int unitItemBase = 1000, chainItemBase = 20000;
    static constexpr int removeItem = 1;

    WatchComp (Session* session, juce::String serverName, juce::LookAndFeel* lookAndFeel);  // [message]
    ~WatchComp() override;                                                                  // [message]

    //==============================================================================
    // [message]
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Updates every row, with the alert as the settings say now (the timer's work). */
    void refresh();

    int getNumItems() const noexcept { return items.size(); }
    WatchItem* getItem (int index) const noexcept { return items[index]; }
    juce::Button& getAddButton() noexcept { return addButton; }

private:
    void timerCallback() override;
    void buttonClicked (juce::Button* button) override;

    void showAddMenu();
    void addRow (std::shared_ptr<Equip> unit, const juce::String& chainName);
    void removeRow (WatchItem* row);

    juce::TextButton addButton;
    juce::OwnedArray<WatchItem> items;
    juce::ValueTree watchEquipIds;
    Session* session;
    juce::LookAndFeel* lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchComp)
};
