#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/MyLookAndFeel.h"
#include "editor/offline/BatchComp.h"
#include "editor/offline/OfflineComp.h"
#include "editor/top/TopPanelComp.h"
#include "editor/watch/StatusComp.h"
#include "editor/watch/WatchComp.h"
#include "panels/PresetStore.h"
#include "rack/PanelComp.h"
#include "ui/ClickFocus.h"

#include <map>
#include <memory>
#include <vector>

class Session;

/** The plug-in window, a fixed 1230 x 720: the top panel with the watch list to its right, one
    row of rack strips (one per position of the rack configuration, the "rack" child of the
    parameter store's state), under it the selected strip's title bar with the unit's panel, the
    offline strip along the bottom with the batch panel above it when opened, and the status
    strip in the bottom right corner. It follows the Session's broadcasts: it rebuilds the rack
    when the server sends a configuration, creates the watch list and the offline components
    when a connection opens and drops them, with the strips, when it ends.

    @code
    auto* editor = new MainEditor (&processor, processor.getPanelContext());   // the framework owns it
    editor->refreshPanels (0);        // after the rack configuration changed: rebuild, select the first
    @endcode

    The rack configuration is read and written only under the Session's rackLock, and never
    kept between calls: rows and "selected" are copied out under the lock and the strips built
    after it is released, because the Session's thread rewrites "rack" and a host's state
    restore replaces the whole tree.

    A row whose left unit the Session does not know (every row while not connected) gets a
    placeholder strip, so that a strip's index stays its slot; rows past the ninth are not built.

    Ownership: created by MainProcessor::createEditor and owned by the framework, which deletes it
    when the host closes the window. It owns every child it creates and shares each strip's title
    bar with the strip. The processor, its parameter store and the Session outlive it. Message
    thread only. */
class MainEditor : public juce::AudioProcessorEditor,
                   public juce::ActionListener
{
public:
    static constexpr int windowWidth = 1230;
    static constexpr int windowHeight = 720;
    /** The right-hand column (watch list, status strip) beside the top panel and the strip row. */
    static constexpr int rightColumnWidth = 135;
    static constexpr int topPanelHeight = 109;
    static constexpr int rowTop = topPanelHeight + 7;
    static constexpr int rowLeft = 4;
    static constexpr int unitAreaTop = topPanelHeight + 155;
    static constexpr int unitAreaHeight = 351;
    static constexpr int offlineStripWidth = 1095;
    static constexpr int offlineStripHeight = 95;
    static constexpr int offlineStripFromBottom = 99;
    static constexpr int batchPanelHeight = 500;
    static constexpr int watchListWidth = 135;
    static constexpr int watchListHeight = 265;
    static constexpr int tooltipDelayMs = 500;
    static constexpr juce::uint32 selectedLabelColour = 0xffffffff;
    static constexpr juce::uint32 unselectedLabelColour = 0xff808080;

    /** Builds the window: look and feel, top panel and status strip, the preset documents, the
        strips from the rack configuration (an empty "rack" is made when there is none) and,
        while connected, the watch list, the offline strip and the hidden batch panel. [message] */
    MainEditor (juce::AudioProcessor* processor, const PanelContext& context);

    /** Stops listening to the Session, then lets go of the children: the strips from the last
        to the first, the tooltip window, the offline strip, the batch panel, the status strip,
        the watch list, the top panel, then the look and feel. [message] */
    ~MainEditor() override;

    //==============================================================================
    // [message]
    /** Rebuilds every strip from the rack configuration and selects `selected` (a position
        outside the rack selects nothing). */
    void refreshPanels (int selected);

    /** Shows the strips as they stand: each strip visible, its title bar a hidden child shown
        only for the selected one, whose labels turn white (the others' grey); then lays the
        window out again and repaints it. */
    void presentStrips (int selected);

    /** The embedded background, the current server's image fitted into (400, 320, W/3, H/3)
        and, while connected, the hint over the strip row. */
    void paint (juce::Graphics&) override;

    /** Places the top panel, the status strip, the strips, the insert area, the title bars and
        the offline strip with the batch panel above it; the watch list keeps its place. */
    void resized() override;

    /** "settings updated", "received config", "server connected", "server disconnected" and
        "server updated"; any other text is ignored. */
    void actionListenerCallback (const juce::String& message) override;

    /** The place of the batch panel and the offline strip's, for a window of this size. [any] */
    static juce::Rectangle<int> offlineStripBounds (int windowHeight) noexcept;

    //==============================================================================
    // Read and written by the rack menus and the rack presets (same window), read by tests.
    int selectedStrip = 0;
    /** The news of the last granted connection; kept, not placed. */
    juce::Label newsLabel;
    /** The factory and the user preset documents, shared with every title bar of the process. */
    std::shared_ptr<PresetStore> presets;
    /** Popup-menu ids to preset elements of the documents above, not owned. */
    std::map<int, juce::XmlElement*> factoryPresetMap;
    std::map<int, juce::XmlElement*> userPresetMap;
    std::map<int, juce::XmlElement*> dualMonoMap;
    MyLookAndFeel lookAndFeel;
    ClickFocus::Scope clickFocus; // the keys follow a click into a field, whatever the host does
    TopPanelComp topPanel;
    std::unique_ptr<WatchComp> watchList;
    StatusComp statusStrip;
    std::unique_ptr<BatchComp> batchPanel;
    std::unique_ptr<OfflineComp> offlineStrip;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    /** The rack strips in rack order; a strip's index is its slot. */
    std::vector<std::unique_ptr<PanelComp>> strips;
    /** The free part of the strip row right of the last strip. */
    juce::Rectangle<int> insertArea;

    //==============================================================================
    // Rack presets: the "Factory" and "User" submenus of the equipment menu, the recall of a
    // chosen preset and the dialog that adds and removes user presets and categories. The
    // documents are read and changed under the preset store's lock. [message]

    /** One level ("RackPresets" or a category) of the factory document as a submenu: one item
        per preset, a submenu per category, ids from id on, depth-first, into factoryPresetMap;
        at most up to the user range's first id (the rest are logged, not listed). */
    juce::PopupMenu createFactorySubMenu (int& id, juce::XmlElement* level);

    /** The same for the user document, each level beginning with "Add/Remove..." (the level
        under its id in userPresetMap); at most up to the dual-mono range's first id. */
    juce::PopupMenu createUserSubMenu (int& id, juce::XmlElement* level);

    /** Recalls a "Preset" element of either document into the rack. When every unit it names
        is in the rack already, only their parameters are set, each entry on the first strip
        holding its unit; otherwise the rack is rebuilt in the preset's order (slots numbered by
        the strips built, at most nine), the first strip selected, "rack" rewritten and sent. A
        preset naming a unit that is not offered, or is of another model than its entry names,
        changes nothing, and the top panel shows "preset recall, equipment not available". */
    void recallPreset (juce::XmlElement* preset);

    /** Carries out a chosen rack-preset entry of the equipment menu (ids 30000 to 31999): a
        factory id recalls its preset; a user id runs the dialog when its element's tag is
        exactly "RackPresets" or "Category" (an "Add/Remove..." item) and otherwise recalls it.
        An id not in the tables, or whose element has left its document, does nothing. */
    void carryOutPresetEntry (int menuId);

    /** Runs the "Add Cetegory/Preset" dialog for a "RackPresets" or category element of the
        user document; when it ends (OK or not) the change is made and the user file written. */
    void runPresetDialog (juce::XmlElement* level);

private:
    struct RackRow
    {
        int left = 0;
        int right = 0;
    };

    /** Copies the rows and "selected" out of "rack" under the rack lock, making an empty "rack"
        when there is none. */
    std::vector<RackRow> readRack (int& selected);

    /** The strips from the rack configuration and, while connected, the news and the connected
        children: at construction, or just after it on the message thread when the window was
        built on another thread. [message] */
    void buildFromSession();

    /** Removes every row of "rack" under the rack lock; "selected" stays. */
    void clearRack();

    std::unique_ptr<PanelComp> makeStrip (int slot, const RackRow& row,
                                          const std::map<int, std::shared_ptr<Equip>>& units);
    void deleteStrips();
    void createConnectedChildren();
    void deleteConnectedChildren();
    /** The offline strip stays for a processed result kept while disconnected, until it is saved
        or cancelled. */
    void keepResultStrip();
    void followTooltipSetting();

    //==============================================================================
    // Rack editing with the mouse and the equipment menu (MainEditorRack.cpp). [message]
public:
    /** While connected: a left click selects the strip under it and writes "selected"; a right
        click, or Ctrl with the left button, opens the rack's context menu on a strip (Remove,
        Clear All, Insert) or on the free part of the row (Clear All and the equipment menu).
        A choice made on strips that a broadcast replaced while the menu was open is dropped. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Puts the seven host parameters of a slot (0 to 8) back to their defaults, telling the
        host and the parameters' listeners. Any other slot is ignored. */
    void initParams (int slot);

    /** Appends the equipment menu to menu and fills the three id tables. */
    void createEquipPopup (juce::PopupMenu& menu);

    /** Carries out an equipment menu choice at rack position pos (0 = before the first strip,
        the number of strips = after the last): a unit, a dual-mono pair or a chain. A unit or
        pair is refused into a rack of nine strips, and an entry naming a unit the Session no
        longer holds inserts nothing; both are logged. The caller writes the rack afterwards. */
    void insertEquipment (int id, int pos);

    /** After an edit: rewrites "rack" from the strips (one "pos" row each, in order) and
        "selected" under the rack lock, then sends the configuration to the server. A full send
        queue is logged; the rack stays as edited. */
    void writeRackAndSend();

private:
    using StripSnapshot = std::vector<juce::Component::SafePointer<PanelComp>>;
    StripSnapshot snapshotStrips() const;
    bool stripsUnchangedSince (const StripSnapshot& before) const;
    void finishEdit (int choice);
    /** This window's rack writes, and their count when the choice being carried out was made:
        a choice whose handling wrote and sent the rack itself, as a rack preset's recall does,
        is not sent a second time. */
    int rackWrites = 0;
    int rackWritesAtChoice = 0;
    void removeStrip (int index);
    void writeSelected();
    /** One level of a rack-preset submenu into table, ids below idEnd; user levels begin with
        "Add/Remove...". Its categories are built when shown, through this window while it
        exists. A level no longer within its document gives an empty menu, logged. */
    juce::PopupMenu createPresetSubMenu (int& id, juce::XmlElement* level,
                                         std::map<int, juce::XmlElement*>& table, bool user, int idEnd);

    /** Draws what paint() caches: the background, the server image and the hint. */
    void paintBackdrop (juce::Graphics&, const juce::Image& serverImage, bool connected);

    const PanelContext panelContext; // handed to every rack strip
    Session* session;
    juce::Image background;
    // The backdrop as last drawn, at the display's pixel scale, and what it was drawn from.
    juce::Image backdrop;
    juce::Image backdropServerImage;
    bool backdropConnected = false;
    float backdropScale = 1.0f;
    juce::Point<int> backdropSize;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainEditor)
};
