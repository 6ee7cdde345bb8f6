#include "editor/MainEditor.h"

#include "Artwork.h"
#include "editor/EditorTexts.h"
#include "rack/DualPanelComp.h"
#include "rack/PlaceholderPanelComp.h"
#include "rack/SinglePanelComp.h"
#include "params/StateKeys.h"
#include "session/Equip.h"
#include "session/Session.h"
#include "session/SessionTexts.h"
#include "settings/ImageStore.h"
#include "ui/DialogRunner.h"
#include "ui/MessageBoxRunner.h"

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog (text);
}

/** The colours the window gives its look and feel; every other colour is the framework's. */
void setWindowColours (juce::LookAndFeel& lf)
{
    const juce::Colour dark (0xff222222);
    lf.setColour (juce::PopupMenu::backgroundColourId, dark);
    lf.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x80e56728));
    lf.setColour (juce::ComboBox::backgroundColourId, dark);
    lf.setColour (juce::TextButton::buttonColourId, dark);
    lf.setColour (juce::TextButton::buttonOnColourId, dark);
    lf.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xfffaf0e6));
    lf.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff000000));
}
} // namespace

MainEditor::MainEditor (juce::AudioProcessor* processorToUse, const PanelContext& contextToUse)
    : juce::AudioProcessorEditor (processorToUse), topPanel (contextToUse.session), statusStrip (contextToUse.session),
      panelContext (contextToUse), session (contextToUse.session)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    jassert (session != nullptr);
    setWindowColours (lookAndFeel);

    session->addActionListener (this);
    addAndMakeVisible (topPanel);
    addAndMakeVisible (statusStrip);

    // Popup menus, dialogs and tooltips take the default look, not the window's.
    setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    background = ImageStore::fromMemory (Artwork::window_background_jpg, Artwork::window_background_jpgSize);
    setSize (windowWidth, windowHeight);
    setOpaque (true); // the cached backdrop covers the whole window

    newsLabel.setJustificationType (juce::Justification::horizontallyCentred);
    newsLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff555555));
    newsLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x80ffffff));
    newsLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    addAndMakeVisible (newsLabel);

    followTooltipSetting();
    selectedStrip = 0;

    // The documents are parsed once per process and shared with every title bar: the factory
    // file is only read, an unreadable user file is kept aside and a new one started.
    presets = PresetStore::getDefault();
    presets->prepareUserFile();

    // A host may build the window on a thread of its own while it holds the message manager's
    // lock (a Linux VST3 host does, before it attaches the view): the strips, their panels and
    // the connected children then follow on the message thread, where they must live.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        buildFromSession();
    }
    else
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainEditor> (this)]
                                         {
                                             if (safe != nullptr)
                                                 safe->buildFromSession();
                                         });
    }
}

void MainEditor::buildFromSession()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    int selected = 0;
    readRack (selected);
    refreshPanels (selected);

    if (session->isConnected())
    {
        newsLabel.setText (session->getNews(), juce::dontSendNotification);
        createConnectedChildren();
        resized();
    }
    else if (session->offline.holdsKeptResult())
    {
        // A window opened while disconnected still shows a processed result to be saved.
        batchPanel = std::make_unique<BatchComp> (&session->offline);
        addChildComponent (*batchPanel);
        offlineStrip = std::make_unique<OfflineComp> (session, batchPanel.get());
        addAndMakeVisible (*offlineStrip);
        keepResultStrip();
        resized();
    }
}

MainEditor::~MainEditor()
{
    // Boxes and dialogs opened from the window go with it, while their requesters still exist.
    MessageBoxRunner::closeBoxesOf (*this);
    DialogRunner::closeDialogsOf (*this);
    session->removeActionListener (this);
    setLookAndFeel (nullptr);
    deleteStrips();
    tooltipWindow.reset();
    offlineStrip.reset();
    batchPanel.reset();
    watchList.reset();
    // The artwork only this window drew goes with it, not at the plug-in's unload.
    ImageStore::releaseUnused();
}

//==============================================================================
juce::Rectangle<int> MainEditor::offlineStripBounds (int height) noexcept
{
    return { 0, height - offlineStripFromBottom, offlineStripWidth, offlineStripHeight };
}

std::vector<MainEditor::RackRow> MainEditor::readRack (int& selected)
{
    std::vector<RackRow> rows;
    selected = 0;
    auto* store = session->getParameterStore();
    if (store == nullptr)
        return rows;

    const juce::ScopedLock sl (session->rackLock);
    auto rack = store->state.getChildWithName (StateKeys::rack);
    if (! rack.isValid())
    {
        rack = juce::ValueTree (StateKeys::rack);
        store->state.appendChild (rack, nullptr);
    }
    rows.reserve ((size_t) rack.getNumChildren());
    for (const auto& child : rack)
        rows.push_back ({ (int) child.getProperty (StateKeys::left, 0), (int) child.getProperty (StateKeys::right, 0) });
    selected = (int) rack.getProperty (StateKeys::selected, 0);
    return rows;
}

void MainEditor::clearRack()
{
    auto* store = session->getParameterStore();
    if (store == nullptr)
        return;

    const juce::ScopedLock sl (session->rackLock);
    auto rack = store->state.getChildWithName (StateKeys::rack);
    if (! rack.isValid())
    {
        rack = juce::ValueTree (StateKeys::rack);
        store->state.appendChild (rack, nullptr);
    }
    for (int i = rack.getNumChildren(); --i >= 0;)
        rack.removeChild (i, nullptr);
}

//==============================================================================
std::unique_ptr<PanelComp> MainEditor::makeStrip (int slot, const RackRow& row,
                                                  const std::map<int, std::shared_ptr<Equip>>& units)
{
    const auto find = [&units] (int id) -> std::shared_ptr<Equip>
    {
        const auto it = units.find (id);
        return it != units.end() ? it->second : nullptr;
    };

    auto left = find (row.left);
    if (left == nullptr)
        return std::make_unique<PlaceholderPanelComp> (slot, panelContext, row.left, row.right, nullptr);

    auto right = row.right == row.left || row.right == PanelComp::noRightUnit ? nullptr : find (row.right);
    if (right == nullptr)
        return std::make_unique<SinglePanelComp> (slot, panelContext, std::move (left), nullptr);
    return std::make_unique<DualPanelComp> (slot, panelContext, std::move (left), std::move (right), nullptr);
}

void MainEditor::deleteStrips()
{
    while (! strips.empty())
    {
        if (auto& title = strips.back()->titleComp)
            removeChildComponent (title.get());
        strips.pop_back();
    }
}

void MainEditor::refreshPanels (int selected)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    deleteStrips();

    int ignored = 0;
    const auto rows = readRack (ignored);
    const auto units = session->getEquipList();

    const auto numBuilt = std::min (rows.size(), (size_t) Session::maxRackPositions);
    if (rows.size() > numBuilt)
        log (EditorText::rowsBeyondRack + juce::String ((int) (rows.size() - numBuilt)));

    for (size_t p = 0; p < numBuilt; ++p)
        strips.push_back (makeStrip ((int) p, rows[p], units));

    presentStrips (selected);
}

void MainEditor::presentStrips (int selected)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    selectedStrip = selected;

    for (size_t i = 0; i < strips.size(); ++i)
    {
        auto& strip = *strips[i];
        const bool isSelected = (int) i == selectedStrip;
        addAndMakeVisible (strip);
        if (strip.titleComp != nullptr)
        {
            addChildComponent (*strip.titleComp);
            strip.titleComp->setVisible (isSelected);
        }
        strip.selected = isSelected;
        const juce::Colour labelColour (isSelected ? selectedLabelColour : unselectedLabelColour);
        strip.makerLabel.setColour (juce::Label::textColourId, labelColour);
        strip.nameLabel.setColour (juce::Label::textColourId, labelColour);
        strip.repaint();
    }

    resized();
    repaint();
}

//==============================================================================
void MainEditor::createConnectedChildren()
{
    // New ones replace any old ones.
    deleteConnectedChildren();

    batchPanel = std::make_unique<BatchComp> (&session->offline);
    addChildComponent (*batchPanel);

    offlineStrip = std::make_unique<OfflineComp> (session, batchPanel.get());
    addAndMakeVisible (*offlineStrip);
    offlineStrip->setBounds (offlineStripBounds (getHeight()));

    watchList = std::make_unique<WatchComp> (session, session->getServerName(), &lookAndFeel);
    watchList->setBounds (topPanel.getRight(), 0, watchListWidth, watchListHeight);
    addAndMakeVisible (*watchList);
}

void MainEditor::keepResultStrip()
{
    offlineStrip->updateUIState();
    offlineStrip->onResultReleased = [this]
    {
        if (session->getConnectionState() == Session::connected)
            return; // a new connection made new ones
        offlineStrip.reset();
        batchPanel.reset();
        repaint();
    };
}

void MainEditor::deleteConnectedChildren()
{
    // The offline strip holds the batch panel: it goes first.
    offlineStrip.reset();
    batchPanel.reset();
    watchList.reset();
}

void MainEditor::followTooltipSetting()
{
    tooltipWindow.reset();
    if (session->userSettings.getSetting ("showTooltips").toString() == "yes")
        tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, tooltipDelayMs);
}

//==============================================================================
void MainEditor::paint (juce::Graphics& g)
{
    // Meters and lamps repaint about 30 times a second, each through the window's paint under
    // its bounds: the window draws a cached copy of its backdrop, made again only when the
    // server image, the connection, the size or the display scale changes.
    const auto serverImage = session->serverList.getCurrentEntry().backgroundImage;
    const bool connected = session->isConnected();
    const auto scale = (float) g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! backdrop.isValid() || backdropServerImage != serverImage || backdropConnected != connected
        || backdropScale != scale || backdropSize != getLocalBounds().getBottomRight())
    {
        backdropServerImage = serverImage;
        backdropConnected = connected;
        backdropScale = scale;
        backdropSize = getLocalBounds().getBottomRight();
        backdrop = juce::Image (juce::Image::RGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), true);
        juce::Graphics bg (backdrop);
        bg.addTransform (juce::AffineTransform::scale (scale));
        paintBackdrop (bg, serverImage, connected);
    }
    g.drawImageTransformed (backdrop, juce::AffineTransform::scale (1.0f / scale));
}

void MainEditor::paintBackdrop (juce::Graphics& g, const juce::Image& serverImage, bool connected)
{
    g.fillAll (juce::Colours::black);
    g.drawImageAt (background, 0, 0);

    // An empty image (none installed for this server) draws nothing.
    g.drawImageWithin (serverImage, 400, 320, getWidth() / 3, getHeight() / 3, juce::RectanglePlacement::centred);

    if (connected)
    {
        g.setColour (juce::Colour (0x26ffffff));
        g.setFont (22.0f);
        g.drawSingleLineText (EditorText::rackHint, 400, topPanelHeight + 84);
    }
}

void MainEditor::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    topPanel.setBounds (0, 0, w - rightColumnWidth, topPanelHeight);
    // The status strip reaches 15 pixels below the window's bottom edge.
    statusStrip.setBounds (w - 120, h - 135, 120, 150);

    // Every strip gets the same whole width, at most its own, so that up to nine fit the row.
    const auto rowWidth = w - rightColumnWidth;
    const auto n = (int) strips.size();
    const auto stripWidth = n > 0 ? juce::jmin (PanelComp::stripWidth, rowWidth / n) : 0;
    auto x = rowLeft;
    for (auto& strip : strips)
    {
        strip->setBounds (x, rowTop, stripWidth, PanelComp::stripHeight);
        x += stripWidth;
    }
    insertArea = { x, rowTop, rowWidth - n * stripWidth, PanelComp::stripHeight };

    for (auto& strip : strips)
        if (strip->titleComp != nullptr)
            strip->titleComp->setBounds (0, unitAreaTop, w, unitAreaHeight);

    if (offlineStrip != nullptr)
    {
        offlineStrip->setBounds (offlineStripBounds (h));
        if (batchPanel != nullptr)
        {
            batchPanel->setSize (offlineStrip->getWidth() - 12, batchPanelHeight);
            batchPanel->setTopLeftPosition (offlineStrip->getX(), offlineStrip->getY() - batchPanelHeight);
            batchPanel->toFront (false);
        }
    }
}

//==============================================================================
void MainEditor::actionListenerCallback (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (message == SessionText::settingsUpdated)
    {
        followTooltipSetting();
    }
    else if (message == SessionText::receivedConfig)
    {
        refreshPanels (0);
    }
    else if (message == SessionText::serverConnected)
    {
        newsLabel.setText (session->getNews(), juce::dontSendNotification);
        createConnectedChildren();

        // The unit records are in place now: a rack restored before the connection (its strips
        // built as placeholders) shows its panels without waiting for a configuration from the
        // server, which may never come when it keeps the rack it was just sent.
        int selected = 0;
        readRack (selected);
        refreshPanels (selected);
        resized();
        repaint();
    }
    else if (message == SessionText::serverDisconnected)
    {
        deleteStrips();
        // A processed result not yet saved keeps the offline strip (and its batch panel) until
        // it is saved or cancelled, so that the processing it cost is not lost.
        std::unique_ptr<OfflineComp> heldStrip;
        std::unique_ptr<BatchComp> heldBatch;
        if (offlineStrip != nullptr && offlineStrip->holdsResult())
        {
            heldStrip = std::move (offlineStrip);
            heldBatch = std::move (batchPanel);
        }
        deleteConnectedChildren();
        if (heldStrip != nullptr)
        {
            offlineStrip = std::move (heldStrip);
            batchPanel = std::move (heldBatch);
            keepResultStrip();
        }
        clearRack();
        resized();
        repaint();
    }
    else if (message == SessionText::serverUpdated)
    {
        repaint();
    }
}
