/*
 * Lets the user sign in, pick server, buffer and format, and watch the buffers, and keeps the
 * controls in step with the Session. Clicks and edits call the Session directly; results come back
 * as text notices, which handleNotice() turns into button states, warning boxes and graph changes.
 * A timer feeds the graph while connected and is stopped when offline capture or processing
 * starts. Connecting may be put off until the password lookup ends, when changeListenerCallback()
 * takes it up again. The e-mail setting is written after a pause in typing, and saveEmailNow()
 * brings that forward.
 */
#include "editor/top/TopPanelComp.h"

#include "Artwork.h"
#include "editor/top/TopTexts.h"
#include "session/Session.h"
#include "session/SessionTexts.h"
#include "settings/ImageStore.h"
#include "ui/ClickFocus.h"
#include "ui/DialogRunner.h"
#include "ui/MessageBoxRunner.h"

#include <cmath>
#include <exception>
#include <utility>

namespace
{
// Item id = the stored "delaySize".
const char* const bufferChoices[] = { "150ms", "340ms", "600ms", "1000ms", "1200ms", "1800ms", "2500ms" };

// Item id = the stored "format".
const char* const formatChoices[] = {
    "Lossless, 44.1kHz, 24bit", "Lossless, 48kHz, 24bit",     "Lossless, 88.2kHz, 24bit",
    "Lossless, 96kHz, 24bit",   "Lossless, 44.1kHz, 16bit",   "Lossless, 48kHz, 16bit",
    "Lossless, 88.2kHz, 16bit", "Lossless, 96kHz, 16bit",     "Compressed, 48kHz, 512kBit",
    "Compressed, 48kHz, 256kBit", "Compressed, 48kHz, 128kBit",
};

/** A notice that shows a box; a failed connect attempt also gives the controls back. */
struct BoxRow
{
    // Compared with the notice as a whole, so a notice with anything appended would not match its
    // row.
    const char* message;
    const char* text;
    // True enables the Connect button and the server list again, which connectPressed() had
    // disabled; false leaves both as they are.
    bool connectFailure;
};

const BoxRow boxRows[] = {
    { SessionText::connectFailAuthTimeout, TopText::authTimeout, true },
    { SessionText::connectFailInvalidEmail, TopText::invalidEmail, true },
    { SessionText::connectFailUnknownUser, TopText::unknownUser, true },
    { SessionText::connectFailInvalidPassword, TopText::invalidPassword, true },
    { SessionText::connectFailUnknownError, TopText::unknownError, true },
    { SessionText::connectFailConfigError, TopText::configError, true },
    { SessionText::connectFailAudioServer, TopText::audioServerFail, true },
    { SessionText::invalidPluginVersion, TopText::pluginUpdate, false },
    { SessionText::invalidChannelCount, TopText::channelCount, false },
    { TopText::presetRecallNotAvailable, TopText::presetNotAvailable, false },
    { TopText::presetRecallNoCredits, TopText::presetNoCredits, false },
    { SessionText::fileLoadFail, TopText::fileChannels, false },
    { SessionText::fileLoadFailFormat, TopText::fileFormat, false },
};

void log (const juce::String& text) { juce::Logger::writeToLog (" " + text); }

void setUpEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::darkgrey);
    editor.setJustification (juce::Justification::left);
    editor.setFont (juce::Font (12.0f));
    ClickFocus::selectAllWhenFocused (editor);
}

void setUpLabel (juce::Label& label, const char* text, juce::Justification justification, float height = 12.0f)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height));
    label.setJustificationType (justification);
}
} // namespace

// The text fields are filled without notification, so restoring them neither starts an e-mail save
// nor counts as a password edit. The three lists are set with an asynchronous notification
// instead: their listeners are added before it arrives, so comboBoxChanged() hands a restored
// choice to the Session once the message loop runs again.
TopPanelComp::TopPanelComp (Session* s)
    : session (s),
      logo (ImageStore::fromMemory (Artwork::logo_png, Artwork::logo_pngSize)),
      passwordEditor ({}, (juce::juce_wchar) 0x2022),
      settings (s)
{
    session->addActionListener (this);
    session->passwordLookupEnd.addChangeListener (this);

    setUpEditor (emailEditor);
    emailEditor.setText (session->getEmail(), false);
    emailEditor.setExplicitFocusOrder (2);
    emailEditor.addListener (this);
    setUpLabel (emailLabel, TopText::emailCaption, juce::Justification::centredRight);
    emailLabel.attachToComponent (&emailEditor, true);
    addAndMakeVisible (emailEditor);

    setUpEditor (passwordEditor);
    passwordEditor.setText (session->getPassword(), false);
    passwordEditor.setExplicitFocusOrder (3);
    passwordEditor.addListener (this);
    setUpLabel (passwordLabel, TopText::passwordCaption, juce::Justification::centredRight);
    passwordLabel.attachToComponent (&passwordEditor, true);
    addAndMakeVisible (passwordEditor);

    // Ids start at 1 because a combo box uses 0 for "nothing selected".
    int id = 1;
    for (const auto& server : session->serverList.getServers())
        serverCombo.addItem (server.name, id++);
    // The stored server counts from 0 and the ids from 1: a stored 2 selects id 3, and a stored -1
    // selects nothing.
    serverCombo.setSelectedId ((int) session->userSettings.getSetting ("server") + 1, juce::sendNotificationAsync);
    setUpLabel (serverLabel, TopText::serverCaption, juce::Justification::centred);
    serverLabel.attachToComponent (&serverCombo, true);
    serverCombo.addListener (this);
    // The server cannot be changed during a connection. The notice "server disconnected" gives the
    // list back.
    if (session->isConnected())
        serverCombo.setEnabled (false);
    addAndMakeVisible (serverCombo);

    id = 1;
    for (const auto* text : bufferChoices)
        bufferCombo.addItem (text, id++);
    // Here the stored value is the id itself: 2 selects "340ms". Inserting or reordering entries
    // in the buffer or format table would therefore change what existing settings mean.
    bufferCombo.setSelectedId ((int) session->userSettings.getSetting ("delaySize"), juce::sendNotificationAsync);
    setUpLabel (bufferLabel, TopText::bufferCaption, juce::Justification::centredLeft);
    bufferLabel.attachToComponent (&bufferCombo, false);
    bufferCombo.addListener (this);
    bufferCombo.setExplicitFocusOrder (1);
    addAndMakeVisible (bufferCombo);

    id = 1;
    for (const auto* text : formatChoices)
        formatCombo.addItem (text, id++);
    formatCombo.setSelectedId ((int) session->userSettings.getSetting ("format"), juce::sendNotificationAsync);
    setUpLabel (formatLabel, TopText::formatCaption, juce::Justification::centredLeft);
    formatLabel.attachToComponent (&formatCombo, false);
    formatCombo.addListener (this);
    addAndMakeVisible (formatCombo);

    connectButton.addListener (this);
    connectButton.setExplicitFocusOrder (4);
    addAndMakeVisible (connectButton);
    clearButton.addListener (this);
    clearButton.setExplicitFocusOrder (4);
    clearButton.setButtonText (TopText::clear);
    addAndMakeVisible (clearButton);
    resetButton.addListener (this);
    resetButton.setExplicitFocusOrder (4);
    resetButton.setButtonText (TopText::reset);
    addAndMakeVisible (resetButton);
    addAndMakeVisible (bufferGraph);
    prefButton.setButtonText (TopText::preferences);
    prefButton.addListener (this);
    addAndMakeVisible (prefButton);

    versionLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    setUpLabel (versionLabel, "v" JucePlugin_VersionString, juce::Justification::centred, 11.0f);
    addAndMakeVisible (versionLabel);

    // The panel can be built while the Session is already connected, so it takes its button text
    // and the graph feed from the present state instead of waiting for a notice.
    if (session->isConnected())
    {
        connectButton.setButtonText (TopText::disconnect);
        startTimer (feedIntervalMs);
    }
    else
    {
        connectButton.setButtonText (TopText::connect);
    }
}

TopPanelComp::~TopPanelComp()
{
    stopTimer();
    // An e-mail edit still waiting for its delay is written now; the timer goes away with the
    // panel, and the edit would be missing from the settings.
    saveEmailNow();
    settings.setLookAndFeel (nullptr);
    session->removeActionListener (this);
    session->passwordLookupEnd.removeChangeListener (this);
    emailEditor.removeListener (this);
    passwordEditor.removeListener (this);
    for (auto* combo : { &serverCombo, &bufferCombo, &formatCombo })
        combo->removeListener (this);
    for (auto* button : { &connectButton, &clearButton, &resetButton, &prefButton })
        button->removeListener (this);
}

//==============================================================================
void TopPanelComp::paint (juce::Graphics& g)
{
    // The box begins above the panel's top edge, and the image is scaled in proportion until it
    // covers the box. As a child component, the version label is drawn on top of it.
    g.drawImage (logo, juce::Rectangle<float> (350.0f, -5.0f, 185.0f, 75.0f), juce::RectanglePlacement::fillDestination);
}

// The graph and the small buttons hang on the right edge, everything else on the left. The lists
// end at x 810 and the graph starts at w - 233, so the two meet when the panel is narrower than
// 1043 pixels. Attached captions move with their controls and are not placed here.
void TopPanelComp::resized()
{
    const int w = getWidth();
    emailEditor.setBounds (100, 15, 170, 20);
    passwordEditor.setBounds (100, 45, 170, 20);
    serverCombo.setBounds (100, 75, 170, 20);
    versionLabel.setBounds (410, 48, 60, 15);
    connectButton.setBounds (381, 75, 120, 20);
    bufferCombo.setBounds (625, 25, 185, 20);
    formatCombo.setBounds (625, 75, 185, 20);
    bufferGraph.setBounds (w - 233, 8, 130, 90);
    prefButton.setBounds (w - 86, 25, 60, 20);
    clearButton.setBounds (w - 86, 50, 60, 20);
    resetButton.setBounds (w - 86, 75, 60, 20);
}

//==============================================================================
void TopPanelComp::buttonClicked (juce::Button* button)
{
    if (button == &connectButton)
    {
        connectPressed();
    }
    else if (button == &clearButton)
    {
        bufferGraph.clear();
    }
    else if (button == &resetButton)
    {
        // A rebuild that fails (a codec refusing to start) is logged; it must not leave the
        // button's callback and reach the host's message loop.
        try
        {
            session->reset (true);
        }
        catch (const std::exception& e)
        {
            log (TopText::resetFailed + juce::String (e.what()));
        }
        // Runs after a failed reset as well, so the mark goes away in both cases.
        clearUnderflow();
    }
    else if (button == &prefButton)
    {
        DialogRunner::Dialog dialog;
        dialog.title = TopText::settingsTitle;
        dialog.content = &settings;
        dialog.width = 400;
        dialog.height = 420;
        dialog.background = findColour (juce::ResizableWindow::backgroundColourId);
        dialog.escapeCloses = true;
        dialog.nativeTitleBar = true;
        dialog.resizable = false;
        // The outcome needs no handling: the settings panel stores its changes itself and calls
        // the Session when OK is pressed.
        DialogRunner::launch (*this, dialog, [] (DialogRunner::Outcome) {});
    }
}

// Disconnects when connected, otherwise checks the fields and starts a connection. It is called by
// the button and again by changeListenerCallback() after a wait for the password, so the checks
// are repeated on what the fields hold by then.
void TopPanelComp::connectPressed()
{
    log (TopText::connectPressed + juce::String (session->isConnected() ? 1 : 0));

    if (session->isConnected())
    {
        // Closes the socket, waits for the reader and runs the Session's loss handling; the
        // button comes back with "server disconnected".
        session->disconnect();
        connectButton.setEnabled (false);
        return;
    }

    // Comes before the checks so that the e-mail setting is up to date by the time the password is
    // remembered for it.
    saveEmailNow();

    // The fields are judged as typed: blanks alone count as an entry.
    if (emailEditor.getText().isEmpty())
    {
        showBox (TopText::missingEmail);
        return;
    }
    if (passwordEditor.getText().isEmpty())
    {
        // The stored password may still be on its way from the secret store: the press is
        // taken up again once it is there, without the message thread waiting for it.
        if (session->isPasswordLookupPending())
        {
            log (TopText::connectAwaitsPassword);
            // Both controls stay disabled during the wait, so neither a second press nor a change
            // of server can come in between. changeListenerCallback() clears the flag and enables
            // them.
            connectAwaitsPassword = true;
            connectButton.setEnabled (false);
            serverCombo.setEnabled (false);
            return;
        }
        showBox (TopText::missingPassword);
        return;
    }

    // Remembered only now, for the stored e-mail address, in the system's secret store; the
    // sign-in thread does it, since the store may take seconds to answer.
    session->rememberPasswordAndConnect (passwordEditor.getText());
    // A failed attempt or "server disconnected" enables both again. "server connected" enables the
    // button alone, which keeps the server list locked for as long as the connection lasts.
    connectButton.setEnabled (false);
    serverCombo.setEnabled (false);
}

void TopPanelComp::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo == &serverCombo)
    {
        // With nothing selected the id is 0: -1 is stored, which restores as no selection, and the
        // Session keeps its current server.
        const int selected = serverCombo.getSelectedId();
        session->userSettings.setSetting ("server", selected - 1);
        if (selected > 0)
            session->setCurrentServer (selected - 1);
        repaint();
    }
    else if (combo == &bufferCombo)
    {
        session->setDelay ((UserSettings::DelaySize) bufferCombo.getSelectedId());
    }
    else if (combo == &formatCombo)
    {
        session->setFormat ((UserSettings::Format) formatCombo.getSelectedId());
    }
}

void TopPanelComp::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == &emailEditor)
    {
        // Stored and used without case or surrounding blanks; the field keeps what was typed.
        // The file is written once the typing stops, not with every key.
        typedEmail = emailEditor.getText().toLowerCase().trim();
        // The Session has the new address at once; the delay applies to the stored setting alone.
        session->setEmail (typedEmail);
        // Set up once and reused: the callback reads typedEmail when it runs, so it stores the
        // latest text and not the one present when it was made.
        if (! emailSave.call)
            emailSave.call = [this] { session->userSettings.setSetting ("email", typedEmail); };
        // Starting a running timer again restarts its delay, so a burst of keys ends in one write.
        emailSave.startTimer (emailSaveDelayMs);
    }
    else if (&editor == &passwordEditor)
    {
        // Kept in memory only; Connect remembers it once its checks pass.
        log (TopText::passwordEdited);
        session->setPassword (passwordEditor.getText());
    }
}

void TopPanelComp::textEditorFocusLost (juce::TextEditor& editor)
{
    if (&editor == &emailEditor)
        saveEmailNow();
}

// Runs the delayed save early if one is waiting and does nothing otherwise, so callers need not
// know whether the address was edited. Used when the field loses the focus, before connecting and
// on destruction.
void TopPanelComp::saveEmailNow()
{
    if (emailSave.isTimerRunning())
        emailSave.timerCallback();
}

//==============================================================================
void TopPanelComp::actionListenerCallback (const juce::String& message)
{
    handleNotice (message);
}

void TopPanelComp::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A field typed into meanwhile keeps what was typed.
    if (passwordEditor.getText().isEmpty())
        passwordEditor.setText (session->getPassword(), false);
    // The flag is cleared before connectPressed() runs, so that call can set it again if it has to
    // wait once more. The controls are enabled first because the call may end in a warning box,
    // which must leave them usable; if it goes on to connect, it disables them itself.
    if (std::exchange (connectAwaitsPassword, false))
    {
        connectButton.setEnabled (true);
        serverCombo.setEnabled (true);
        connectPressed();
    }
}

// A notice is handled by the first branch that matches it, and one that matches none is ignored.
// The button and the server list follow these notices, not the calls that caused them.
void TopPanelComp::handleNotice (const juce::String& message)
{
    if (message == SessionText::sessionReset)
    {
        clearUnderflow();
        return;
    }
    if (message == SessionText::serverConnected)
    {
        connectButton.setEnabled (true);
        connectButton.setButtonText (TopText::disconnect);
        startTimer (feedIntervalMs);
        return;
    }
    for (const auto& row : boxRows)
        if (message == row.message)
        {
            if (row.connectFailure)
                connectFailed (row.text);
            else
                showBox (row.text);
            return;
        }
    if (message == SessionText::clientUnderflow || message == SessionText::serverUnderflow)
    {
        // The mark stays until a click on the graph, its Clear button, a reset or the end of the
        // feed removes it; a buffer filling up again does not.
        bufferGraph.underflow = true;
        bufferGraph.repaint();
        return;
    }
    if (message == SessionText::serverDisconnected)
    {
        connectButton.setEnabled (true);
        serverCombo.setEnabled (true);
        connectButton.setButtonText (TopText::connect);
        stopFeed();
        return;
    }
    if (message == SessionText::captureStart || message == SessionText::processingStart)
    {
        // Offline work pauses the feed and empties the graph. The connection stays up, so the
        // button and the server list are left alone.
        stopFeed();
        return;
    }
    // The feed runs only while connected: the offline engine also reports "processing stop"
    // when a lost connection cancels it, and that may arrive after "server disconnected".
    if ((message == SessionText::captureStop || message == SessionText::processingStop) && session->isConnected())
        startTimer (feedIntervalMs);
}

// Adds one value to both curves on each tick, so the same column in the two curves belongs to the
// same moment.
void TopPanelComp::timerCallback()
{
    const double delay = session->getDelayMs();
    // Written as a negation so that a delay that is not a number is refused along with zero and
    // negative ones. The graph then stands still.
    if (! (delay > 0.0))
        return;

    const auto fills = session->getReturnFillMs(); // read under the return channels' lock
    // The first return channel stands for all of them; with no channel the buffer counts as empty.
    const double clientMs = fills.empty() ? 0.0 : fills.front();
    const double serverMs = session->getServerQueueMs();

    bufferGraph.setClientValue (toFraction (clientMs, delay));
    bufferGraph.setServerValue (toFraction (serverMs, delay));
}

// Turns a level into the share of the delay that the graph expects: 170 ms of a 340 ms delay gives
// 0.5, and 500 ms is held at 1.
float TopPanelComp::toFraction (double levelMs, double delayMs) noexcept
{
    const double fraction = levelMs / delayMs;
    // Needs its own test, since jlimit() compares with both limits and would let a value that is
    // not a number through.
    if (std::isnan (fraction))
        return 0.0f;
    return (float) juce::jlimit (0.0, 1.0, fraction);
}

//==============================================================================
void TopPanelComp::showBox (const char* text)
{
    MessageBoxRunner::showAsync (this, { juce::MessageBoxIconType::WarningIcon, TopText::boxTitle, text });
}

void TopPanelComp::connectFailed (const char* text)
{
    showBox (text);
    connectButton.setEnabled (true);
    serverCombo.setEnabled (true);
}

void TopPanelComp::clearUnderflow()
{
    bufferGraph.underflow = false;
    bufferGraph.repaint();
}

// The underflow mark is removed in any case, but the curves are emptied only if the feed was
// running. A second stop, such as a lost connection after capture has begun, finds the timer
// stopped and leaves the curves alone.
void TopPanelComp::stopFeed()
{
    clearUnderflow();
    if (isTimerRunning())
    {
        stopTimer();
        bufferGraph.clear();
    }
}
