/*
 * Draws the batch panel and turns its buttons into changes of the engine's list, run state and
 * output folder. Each handler writes the engine's fields under batchLock; updateFileList(),
 * updateButtonStates() and showFolder() then read them back into the labels and buttons.
 * startRun() loads just the first file, and later progress arrives as action messages, which
 * actionListenerCallback() answers with a redraw. In run states 0 and 1 the list may be edited, 2
 * marks a run, at 3 the Cancel button reads Done, and closeRun() returns to 0.
 */
#include "editor/offline/BatchComp.h"

#include "Artwork.h"
#include "offline/Offline.h"
#include "offline/OfflineTexts.h"
#include "settings/ImageStore.h"
#include "ui/FileChooserRunner.h"
#include "ui/MessageBoxRunner.h"

#include <vector>

namespace
{
namespace T = BatchWindowText;

constexpr float textHeight = 14.0f;

// Transparent, so that the panel's background shows through the text. The top-left justification
// is for the list; the constructor replaces it for the one-line folder label.
void styleLabel (juce::Label& label, const juce::Font& font)
{
    label.setFont (font);
    label.setJustificationType (juce::Justification::topLeft);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setColour (juce::Label::outlineColourId, juce::Colours::white);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}
} // namespace

//==============================================================================
BatchComp::BatchComp (Offline* engine)
    : addButton (T::add),
      clearButton (T::clear),
      processButton (T::process),
      cancelButton (T::cancel),
      folderButton (T::folderButton),
      offline (engine)
{
    background = ImageStore::fromMemory (Artwork::batch_background_jpg, Artwork::batch_background_jpgSize);

    // Monospaced, so that the equally long status prefixes line the file names up in a column.
    styleLabel (listLabel, juce::Font (juce::Font::getDefaultMonospacedFontName(), textHeight, juce::Font::plain));
    styleLabel (folderLabel, juce::Font (textHeight));
    folderLabel.setJustificationType (juce::Justification::centredLeft);
    folderCaption.setText (T::folderCaption, juce::dontSendNotification);
    folderCaption.setFont (juce::Font (textHeight));
    folderCaption.setJustificationType (juce::Justification::centredLeft);
    folderCaption.setColour (juce::Label::textColourId, juce::Colours::white);
    // An attached label takes over the folder label's parent and visibility and sits above it,
    // which is why the caption is neither added as a child nor given bounds in resized().
    folderCaption.attachToComponent (&folderLabel, false);

    addButton.setComponentID (addId);
    clearButton.setComponentID (clearId);
    processButton.setComponentID (processId);
    cancelButton.setComponentID (cancelId);
    folderButton.setComponentID (folderButtonId);
    listLabel.setComponentID (listId);
    folderLabel.setComponentID (folderLabelId);

    addAndMakeVisible (listLabel);
    for (auto* b : { &addButton, &clearButton, &processButton, &cancelButton, &folderButton })
    {
        addAndMakeVisible (b);
        b->addListener (this);
    }
    addAndMakeVisible (folderLabel);

    if (offline != nullptr)
        offline->addActionListener (this);
    // The engine may already hold a folder, a list or a run when the panel is made, so all three
    // are shown at once instead of waiting for a message.
    showFolder();
    updateFileList();
    updateButtonStates();
}

BatchComp::~BatchComp()
{
    // The broadcaster keeps a bare pointer to its listener: left registered, a deleted panel would
    // be called by the next message.
    if (offline != nullptr)
        offline->removeActionListener (this);
}

//==============================================================================
juce::String BatchComp::statusPrefix (int status)
{
    // 0 and any value outside 1 to 3 read as waiting.
    switch (status)
    {
        case 1: return T::processing;
        case 2: return T::complete;
        case 3: return T::error;
        default: return T::waiting;
    }
}

// Copies the items under batchLock and builds the text after letting it go, so the engine is held
// up only for the copy. Without an engine, or with an empty list, the label becomes empty.
void BatchComp::updateFileList()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    std::vector<Offline::BatchItem> items;
    if (offline != nullptr)
    {
        const juce::ScopedLock sl (offline->batchLock);
        items = offline->batchFiles;
    }
    juce::String text;
    for (const auto& item : items)
        text << statusPrefix (item.status) << item.file.getFileName() << "\n";
    listLabel.setText (text, juce::dontSendNotification);
}

void BatchComp::updateButtonStates()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const int state = offline != nullptr ? offline->batchState.load() : 0;
    // In states 2 and 3 the list, the folder and Process are locked. At 3, for example, idle is
    // false and the one enabled button reads Done; clicking it runs closeRun(), which sets 0 and
    // so unlocks the rest.
    const bool idle = state == 0 || state == 1;
    for (auto* b : { &addButton, &clearButton, &folderButton, &processButton })
        b->setEnabled (idle);
    // Enabled in every state, because it is the panel's way out whether or not a run is going.
    cancelButton.setEnabled (true);
    cancelButton.setButtonText (state == 3 ? T::done : T::cancel);
}

void BatchComp::showFolder()
{
    juce::File folder;
    if (offline != nullptr)
    {
        const juce::ScopedLock sl (offline->batchLock);
        folder = offline->batchOutputDir;
    }
    folderLabel.setText (folder.getFullPathName(), juce::dontSendNotification);
}

//==============================================================================
void BatchComp::visibilityChanged()
{
    // The strip sets batchState to 1 and then shows the panel; this refresh brings the list and
    // buttons in line with that change.
    updateFileList();
    updateButtonStates();
}

void BatchComp::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat());
    else
        g.fillAll (juce::Colour (0xff2a3038));
    // Set after the image is drawn: drawImage uses the current colour's opacity, so this
    // half-transparent white would fade the background.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawRect (getLocalBounds(), 2);
}

void BatchComp::resized()
{
    const int w = getWidth(), h = getHeight();
    // At 1083 by 500 the list is 823 by 375, centred near (487, 280), which puts its corner at
    // (76, 93). The button column then starts at 76 + 823 + 20 = 919 and ends at 999.
    const int listW = (int) (w * 0.76), listH = (int) (h * 0.75);
    const int cx = juce::roundToInt (w * 0.45), cy = juce::roundToInt (h * 0.56);
    const juce::Rectangle<int> list (cx - listW / 2, cy - listH / 2, listW, listH);
    listLabel.setBounds (list);

    const int x = list.getRight() + 20;
    addButton.setBounds (x, list.getY() + 10, 80, 20);
    clearButton.setBounds (x, list.getY() + 40, 80, 20);
    processButton.setBounds (x, list.getY() + 70, 80, 20);
    cancelButton.setBounds (x, list.getY() + 100, 80, 20);

    // The label gives up 45 pixels for a gap of 10 and a button of 35, so the folder button ends
    // level with the list's right edge.
    folderLabel.setBounds (list.getX(), list.getY() - 55, list.getWidth() - 45, 25);
    folderButton.setBounds (folderLabel.getRight() + 10, folderLabel.getY(), 35, 25);
}

//==============================================================================
void BatchComp::buttonClicked (juce::Button* button)
{
    if (button == &addButton)
        addFiles();
    else if (button == &clearButton)
    {
        if (offline != nullptr)
        {
            const juce::ScopedLock sl (offline->batchLock);
            offline->batchFiles.clear();
        }
        updateFileList();
    }
    else if (button == &folderButton)
        chooseFolder();
    else if (button == &processButton)
        startRun();
    else if (button == &cancelButton)
        closeRun();
    // Needed after starting and closing alike, as both change batchState; a refused start has put
    // the old state back by now.
    updateButtonStates();
}

void BatchComp::actionListenerCallback (const juce::String& message)
{
    if (message == OfflineText::processingStop || message == OfflineText::loadingAudio)
        updateFileList();
    else if (message == OfflineText::batchDone)
    {
        updateFileList();
        updateButtonStates();
    }
    else if (message == OfflineText::offlineDisconnected)
    {
        // closeRun() redraws the list but not the buttons, hence the second call.
        closeRun();
        updateButtonStates();
    }
}

//==============================================================================
void BatchComp::addFiles()
{
    FileChooserRunner::Chooser chooser;
    chooser.title = T::addTitle;
    chooser.mode = FileChooserRunner::Mode::openFiles;
    chooser.patterns = T::addPatterns;
    FileChooserRunner::choose (*this, chooser, [this] (const juce::Array<juce::File>& chosen) {
        if (offline != nullptr)
        {
            // startRun() and closeRun() change batchState under this same lock, so a run cannot
            // begin between the check and the additions. New items get status 0, waiting.
            const juce::ScopedLock sl (offline->batchLock);
            // A run that started while the chooser was open keeps its list.
            const int state = offline->batchState.load();
            if (state == 0 || state == 1)
                for (const auto& f : chosen)
                    offline->batchFiles.push_back ({ f, 0 });
        }
        updateFileList();
    });
}

void BatchComp::chooseFolder()
{
    FileChooserRunner::Chooser chooser;
    chooser.title = T::folderTitle;
    chooser.mode = FileChooserRunner::Mode::chooseFolder;
    chooser.initialFile = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    FileChooserRunner::choose (*this, chooser, [this] (const juce::Array<juce::File>& chosen) {
        // No choice leaves the engine's folder as it was.
        if (chosen.isEmpty())
            return;
        if (offline != nullptr && chosen.getFirst().isDirectory())
        {
            const juce::ScopedLock sl (offline->batchLock);
            offline->batchOutputDir = chosen.getFirst();
        }
        showFolder();
    });
}

// Refuses without touching the run state when there is no engine, no file or no output folder.
// Otherwise it marks the run as going, then loads the first file with batchLock released.
void BatchComp::startRun()
{
    if (offline == nullptr)
        return;

    juce::File first, folder;
    {
        const juce::ScopedLock sl (offline->batchLock);
        if (offline->batchFiles.empty())
            return;
        // front() needs a non-empty list, so the test above must stay ahead of it and under the
        // same lock.
        first = offline->batchFiles.front().file;
        folder = offline->batchOutputDir;
    }

    // The default folder, the desktop, may not exist (Linux): nothing starts, and the user is told.
    if (! folder.isDirectory())
    {
        MessageBoxRunner::Box box;
        box.icon = juce::MessageBoxIconType::WarningIcon;
        box.title = T::noFolderTitle;
        box.text = T::noFolder + folder.getFullPathName() + T::noFolderHint;
        MessageBoxRunner::showAsync (this, box);
        return;
    }

    // The run is marked going before the first load, so that an upload that ends (or fails) at
    // once already finds it so; a refused first file puts it back.
    int before = 0;
    {
        const juce::ScopedLock sl (offline->batchLock);
        offline->batchIndex = 0;
        // exchange() hands back the old state for a refused load. From 1, for example, it goes to
        // 2 and back to 1, so the panel stays open with the first file marked as an error.
        before = offline->batchState.exchange (2);
        offline->batchFiles.front().status = 1;
    }
    const bool loaded = first.existsAsFile() && offline->loadAudio (first);
    if (! loaded)
    {
        const juce::ScopedLock sl (offline->batchLock);
        // Put back only if the run is still marked going: had it been closed during the load,
        // restoring 1 would open the panel again. The list may have been emptied by the same
        // closing, so it is tested again too.
        if (offline->batchState.load() == 2)
            offline->batchState = before;
        if (! offline->batchFiles.empty())
            offline->batchFiles.front().status = 3;
    }
    updateFileList();
}

void BatchComp::closeRun()
{
    if (offline == nullptr)
        return;
    {
        const juce::ScopedLock sl (offline->batchLock);
        // The state and the list are cleared before CANCEL, so whatever the engine does in answer
        // finds no run and no files to go on with.
        offline->batchState = 0;
        offline->batchFiles.clear();
    }
    offline->processEvent (Offline::CANCEL);
    // The strip listens as well: its updateUIState() then finds batchState 0 and hides this panel.
    offline->sendActionMessage (OfflineText::batchDone);
    updateFileList();
}
