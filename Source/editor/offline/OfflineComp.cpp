/*
 * Runs the offline strip: clicks become engine events, and the engine's state becomes enabled
 * buttons, status text and the batch panel's visibility. The engine reports back by action
 * messages to actionListenerCallback(), after which updateUIState() applies what controlsFor()
 * derives from the state. During uploads and processing a timer writes a percentage into the
 * status label through progressText(). Saving and loading go through choosers that answer in
 * callbacks, and process() first compares the track's length with the rack units' reservations. A
 * result held after a lost connection can still be saved or cancelled, and releaseIfDisconnected()
 * then tells the window.
 */
#include "editor/offline/OfflineComp.h"

#include "Artwork.h"
#include "offline/Offline.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineChanOut.h"
#include "offline/OfflineTexts.h"
#include "params/StateKeys.h"
#include "session/Equip.h"
#include "session/Session.h"
#include "settings/AtomicFileWriter.h"
#include "settings/ImageStore.h"
#include "ui/FileChooserRunner.h"
#include "ui/MessageBoxRunner.h"

#include <algorithm>

namespace
{
namespace T = OfflineStripText;

constexpr int rates[] = { 44100, 48000, 88200, 96000 };
constexpr int defaultRate = 48000; // what a stored rate that is none of the four becomes
constexpr int timerMs = 50;
// Added to the track's duration, so that processing must fit before the next reservation with this
// much to spare.
constexpr int reservationMarginSeconds = 15;
// Stands for the nearest start when no reservation is to come. As it is the upper limit of the
// minimum, a start more than a day away counts as a day away too.
constexpr int64_t noReservationSeconds = 86400;

void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

// Multiplies before dividing, since integer division would otherwise lose the fraction: 30 of 200
// gives 3000 / 200 = 15, where 30 / 200 would give 0. A whole of 0 reads as 0 percent instead of
// dividing by zero.
juce::String percentText (const char* prefix, uint64_t part, uint64_t whole)
{
    const uint64_t n = whole != 0 ? part * 100 / whole : 0;
    return juce::String (prefix) + juce::String ((juce::uint64) n) + T::percentEnd;
}

/** The error box's text: what stopped the run, when the engine knows it. */
juce::String errorBoxText (const juce::String& cause)
{
    return cause.isEmpty() ? juce::String (T::errorText) : T::errorWithCause + cause + T::errorWithCauseEnd;
}
} // namespace

//==============================================================================
OfflineComp::OfflineComp (Session* session_, juce::Component* batchPanel)
    : armButton (T::arm),
      processButton (T::process),
      cancelButton (T::cancel),
      saveButton (T::save),
      loadButton (T::load),
      batchButton (T::batch),
      batchWindow (batchPanel),
      offline (&session_->offline),
      session (session_)
{
    titleImage = ImageStore::fromMemory (Artwork::offline_title_png, Artwork::offline_title_pngSize);
    displayImage = ImageStore::fromMemory (Artwork::offline_display_png, Artwork::offline_display_pngSize);

    statusLabel.setFont (juce::Font (16.0f));
    statusLabel.setJustificationType (juce::Justification::centred);
    // The label lies over the waveform display; mouse events pass through it to the strip behind.
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);
    statusLabel.setAlwaysOnTop (true);

    rateLabel.setText (T::rateLabel, juce::dontSendNotification);
    rateLabel.setFont (juce::Font (12.0f));
    rateLabel.setJustificationType (juce::Justification::left);
    addAndMakeVisible (rateLabel);

    rateCombo.setTooltip (T::rateTooltip);
    addAndMakeVisible (rateCombo);
    // Attached above the combo box, the label follows it, so resized() places only the box.
    rateLabel.attachToComponent (&rateCombo, false);

    // buttonClicked() reads the toggle state to choose between ARM and DISARM, so the button has
    // to keep one.
    armButton.setClickingTogglesState (true);
    armButton.setColour (juce::TextButton::textColourOffId, juce::Colours::pink);
    armButton.setColour (juce::TextButton::textColourOnId, juce::Colours::red);

    for (auto* b : { &armButton, &processButton, &cancelButton, &saveButton, &loadButton, &batchButton })
    {
        b->addListener (this);
        addAndMakeVisible (*b);
    }

    offline->addActionListener (this);
    // paint() strokes the engine's waveformPath without scaling it, so the engine is told the
    // display's size here.
    offline->displayWidth = 517;
    offline->displayHeight = 60;

    // The rate itself serves as the item's id, so getSelectedId() gives the rate directly. This
    // works because no rate is 0, the id that means nothing is selected.
    for (const int r : rates)
        rateCombo.addItem (juce::String (r), r);
    const int stored = (int) session->userSettings.getSetting ("offlineSampleRate");
    const bool known = std::find (std::begin (rates), std::end (rates), stored) != std::end (rates);
    rateCombo.addListener (this);
    // Asynchronous, so that comboBoxChanged stores the rate and gives it to the engine once,
    // soon after; a stored rate that is none of the four becomes the default.
    rateCombo.setSelectedId (known ? stored : defaultRate, juce::sendNotificationAsync);

    // The strip can be made while a transfer is under way. The message that starts the timer has
    // then already gone out, so the timer is started from the state instead.
    const auto state = offline->getState();
    if (state == Offline::WAIT_FOR_CAPTURE_COMPLETE || state == Offline::LOADING || state == Offline::RECEIVING)
        startTimer (timerMs);

    updateUIState();
}

OfflineComp::~OfflineComp()
{
    offline->removeActionListener (this);
    stopTimer();
}

//==============================================================================
OfflineComp::Controls OfflineComp::controlsFor (int engineState, int batchState, bool resultHeld, bool resultCarried)
{
    // Works from its arguments alone; a case sets only what differs from the defaults. For the
    // status, an empty string clears the label, while no value leaves its present text standing.
    Controls c;
    switch (engineState)
    {
        case Offline::IDLE:
            c.arm = c.load = c.batch = c.rate = true;
            c.status = juce::String();
            break;
        case Offline::ARMED:
            c.arm = c.rate = true;
            c.status = juce::String (T::waiting);
            break;
        case Offline::CAPTURING:
        case Offline::WAIT_FOR_CAPTURE_COMPLETE:
        case Offline::LOADING:
            // The arm button is released once audio is coming in, so that the next click on it,
            // when enabled again, toggles it on and arms.
            c.armOff = true;
            c.cancel = c.rate = true;
            c.status = juce::String (T::uploading);
            break;
        case Offline::CAPTURED:
            c.process = c.cancel = c.rate = true;
            c.status = juce::String();
            break;
        case Offline::RECEIVING:
            c.cancel = true;
            break; // the progress text stays
        case Offline::PROCESSED:
            c.cancel = c.save = true;
            // A carried result can be saved or cancelled, but not processed again.
            c.process = ! resultCarried;
            c.status = juce::String();
            break;
        case Offline::DISCONNECTED:
        default:
            // Without a connection the strip offers only what can be done with a result already
            // held; with none, everything is off. A state not named above is treated the same way.
            c.cancel = c.save = resultHeld;
            c.status = juce::String();
            break;
    }

    // The batch panel overrides the engine's state. With IDLE and batchState 1, for example, arm,
    // load, batch and rate were switched on above and are switched off again here, leaving the
    // panel's own buttons in charge. The status text is still applied.
    c.showBatch = batchState != 0;
    if (c.showBatch)
        c.arm = c.load = c.batch = c.process = c.cancel = c.save = c.rate = false;
    return c;
}

// Gives the text for one timer tick, or nothing in states without progress, so that a late tick
// does not overwrite the status set by updateUIState().
std::optional<juce::String> OfflineComp::progressText (int engineState, const Progress& p)
{
    switch (engineState)
    {
        case Offline::WAIT_FOR_CAPTURE_COMPLETE:
        case Offline::LOADING:
            // Before there is an upload channel the text shows 0 percent.
            if (! p.hasUpload)
                return percentText (T::uploadingPercent, 0, 0);
            // A total of 0 counts as not known. With 300 sent, a total of 1200 gives 25 percent.
            if (p.total != 0)
                return percentText (T::uploadingPercent, p.sent, p.total);
            // Measured against what has been pushed so far, so the figure can fall: 300 sent of
            // 600 pushed is 50 percent, and only 25 once 1200 are pushed.
            return percentText (T::uploadingPercent, p.sent, p.pushed);
        case Offline::RECEIVING:
            return percentText (T::processingPercent, p.hasResult ? p.received : 0, p.hasResult ? p.expected : 0);
        default:
            return std::nullopt;
    }
}

bool OfflineComp::reservationOverlaps (double durationSeconds, int64_t nowMs, const std::vector<int64_t>& starts)
{
    int64_t nearest = noReservationSeconds;
    for (const auto start : starts)
        if (start > nowMs)
            nearest = std::min (nearest, (start - nowMs) / 1000);
    return (int64_t) durationSeconds + reservationMarginSeconds > nearest;
}

//==============================================================================
bool OfflineComp::resultReceived() const
{
    // A channel that exists but has received nothing does not count as a result.
    const auto first = offline->getResultChannel (0);
    return first != nullptr && first->received.load() > 0;
}

// Concerns only the time after a lost connection; while connected, the PROCESSED state says that
// there is a result.
bool OfflineComp::holdsResult() const
{
    return offline->getState() == Offline::DISCONNECTED && resultReceived();
}

// Brings every control in line with the engine. It derives everything anew on each call, so it may
// be called at any time, and must be called after whatever changes the engine's state or
// batchState.
void OfflineComp::updateUIState()
{
    const auto state = offline->getState();
    const auto c = controlsFor (state, offline->batchState.load(), state == Offline::DISCONNECTED && resultReceived(),
                                offline->isResultCarried());

    // Without notification, since buttonClicked() would take the change for a click by the user
    // and send DISARM.
    if (c.armOff)
        armButton.setToggleState (false, juce::dontSendNotification);
    armButton.setEnabled (c.arm);
    loadButton.setEnabled (c.load);
    batchButton.setEnabled (c.batch);
    processButton.setEnabled (c.process);
    cancelButton.setEnabled (c.cancel);
    saveButton.setEnabled (c.save);
    rateCombo.setEnabled (c.rate);
    if (c.status.has_value())
        statusLabel.setText (*c.status, juce::dontSendNotification);

    if (batchWindow != nullptr)
    {
        // Becoming visible makes the panel refresh its own list and buttons. It is brought to the
        // front without taking the keyboard focus.
        batchWindow->setVisible (c.showBatch);
        if (c.showBatch)
            batchWindow->toFront (false);
    }
    // The waveform's brightness depends on the engine's state, so a change of state needs a
    // redraw.
    repaint();
}

//==============================================================================
void OfflineComp::paint (juce::Graphics& g)
{
    g.drawImageAt (titleImage, 12, 20);
    g.drawImageAt (displayImage, 270, 7);

    // Moves the origin for the path, whose coordinates count from the display's corner; the images
    // above must be drawn before this.
    g.setOrigin (275, 20);
    // Full strength once the result is there, half transparent until then.
    g.setColour (juce::Colour (offline->getState() == Offline::PROCESSED ? 0xffe56728 : 0x80e56728));

    juce::Path path;
    {
        // The path is copied under pathLock and stroked after its release, so drawing does not
        // keep the engine waiting.
        const juce::ScopedLock sl (offline->pathLock);
        path = offline->waveformPath;
    }
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void OfflineComp::resized()
{
    // The left group has fixed positions and the right group hangs on the right edge. At a width
    // of 1083 the combo box starts at 803, just clear of the status label, which ends at 270 + 520
    // = 790.
    const int w = getWidth();
    armButton.setBounds (170, 12, 60, 20);
    loadButton.setBounds (170, 37, 60, 20);
    batchButton.setBounds (170, 62, 60, 20);
    rateCombo.setBounds (w - 280, 27, 115, 20);
    processButton.setBounds (w - 280, 59, 67, 20);
    cancelButton.setBounds (w - 200, 59, 67, 20);
    saveButton.setBounds (w - 120, 59, 67, 20);
    statusLabel.setBounds (270, 20, 520, 60);
}

juce::String OfflineComp::getTooltip()
{
    return juce::String (T::tooltip1) + T::tooltip2 + T::tooltip3;
}

//==============================================================================
void OfflineComp::actionListenerCallback (const juce::String& message)
{
    if (message == OfflineText::loadStart || message == OfflineText::processingStart
        || message == OfflineText::waitForCaptureComplete)
    {
        startTimer (timerMs);
    }
    else if (message == OfflineText::captureStop || message == OfflineText::processingStop)
    {
        // A batch run loads its next file right after a result: its upload keeps the timer.
        if (! (offline->batchState.load() == 2 && offline->getState() == Offline::LOADING))
            stopTimer();
    }
    else if (message == OfflineText::offlineError && offline->batchState.load() != 2)
    {
        // Shown only outside a batch run, which is not interrupted by a box for an error.
        MessageBoxRunner::showAsync (this, { juce::MessageBoxIconType::WarningIcon, T::errorTitle, errorBoxText (offline->getErrorCause()) });
    }
    // Runs for messages not named above too: "batch done", for one, is what hides the panel after
    // it has closed its run.
    updateUIState();
}

void OfflineComp::timerCallback()
{
    Progress p;
    // The first channel of each direction stands for the whole transfer. A missing channel leaves
    // its flag unset, and progressText() then shows 0 percent.
    if (const auto up = offline->getCaptureChannel (0))
    {
        p.hasUpload = true;
        p.sent = up->sent.load();
        p.total = up->total.load();
        p.pushed = up->pushed.load();
    }
    if (const auto in = offline->getResultChannel (0))
    {
        p.hasResult = true;
        p.received = in->received.load();
    }
    p.expected = offline->expectedOutputLength.load();

    if (const auto text = progressText (offline->getState(), p))
        statusLabel.setText (*text, juce::dontSendNotification);
}

void OfflineComp::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != &rateCombo)
        return;
    int rate = rateCombo.getSelectedId();
    // An id of 0 means that nothing is selected; it must not be stored or reach the engine as a
    // rate.
    if (rate == 0)
        rate = defaultRate;
    session->userSettings.setSetting ("offlineSampleRate", rate); // saves the settings file
    offline->outputRate = (double) rate;
}

void OfflineComp::buttonClicked (juce::Button* button)
{
    // The button has already toggled when this is called, so "on" means that the user has just
    // armed.
    if (button == &armButton)
        offline->processEvent (armButton.getToggleState() ? Offline::ARM : Offline::DISARM);
    else if (button == &cancelButton)
    {
        // Asked before CANCEL, because the event may change the state and the channels that the
        // answer depends on.
        const bool released = holdsResult();
        offline->processEvent (Offline::CANCEL);
        if (released)
        {
            offline->releaseKeptResult(); // cancelled: the next connection starts afresh
            releaseIfDisconnected();
        }
    }
    else if (button == &processButton)
        process();
    else if (button == &saveButton)
        save();
    else if (button == &loadButton)
        load();
    else if (button == &batchButton)
        offline->batchState = 1;

    // Shows the effect of whichever button it was. For the batch button this is the call that
    // opens the panel, as batchState is now 1.
    updateUIState();
}

//==============================================================================
std::vector<int64_t> OfflineComp::rackReservationStarts() const
{
    // Only the ids are copied under rackLock; the units and their reservations are looked up after
    // its release. Without a parameter store there are no rows, hence no reservations to wait for.
    std::vector<std::pair<int, int>> rows;
    if (auto* store = session->getParameterStore())
    {
        const juce::ScopedLock sl (session->rackLock);
        const auto rack = store->state.getChildWithName (StateKeys::rack);
        for (const auto& pos : rack)
            rows.emplace_back ((int) pos.getProperty (StateKeys::left, 0), (int) pos.getProperty (StateKeys::right, 0));
    }

    const auto units = session->getEquipList();
    std::vector<int64_t> starts;
    auto add = [&] (int id)
    {
        const auto it = units.find (id);
        if (it == units.end() || it->second == nullptr)
            return; // an id that names no unit
        for (const auto& reservation : it->second->getReservations())
            starts.push_back (reservation.first); // its end does not matter
    };
    // A row with the same id on both sides is looked up once. A unit found in several rows only
    // repeats its starts, which does not alter the nearest one.
    for (const auto& [left, right] : rows)
    {
        add (left);
        if (right != left)
            add (right);
    }
    return starts;
}

void OfflineComp::process()
{
    // The track as uploaded: the first upload channel while the engine holds it (a first
    // processing), else what was stored when processing last started (a repeated one).
    uint64_t length = offline->uploadedLength.load();
    if (const auto up = offline->getCaptureChannel (0))
        length = up->sent.load();
    // 4410000 samples at 44100 make 100 s, so a reservation two minutes away lets processing start
    // at once (115 is not above 120). With no known rate the duration is 0 and only the margin
    // counts.
    const double rate = offline->getCaptureRate();
    const double duration = rate > 0.0 ? (double) length / rate : 0.0;

    if (! reservationOverlaps (duration, juce::Time::currentTimeMillis(), rackReservationStarts()))
    {
        offline->processEvent (Offline::START_PROCESSING);
        return;
    }

    log (T::notEnoughTime);
    // The warning only informs: processing starts once it is dismissed, if the strip is still there.
    juce::Component::SafePointer<OfflineComp> self (this);
    MessageBoxRunner::showAsync (this, { juce::MessageBoxIconType::WarningIcon, T::warningTitle, T::reservationWarning },
                                 [self]
                                 {
                                     if (self == nullptr)
                                         return;
                                     self->offline->processEvent (Offline::START_PROCESSING);
                                     // The refresh at the end of buttonClicked() does not cover a
                                     // start made from this callback, so the strip is updated
                                     // here.
                                     self->updateUIState();
                                 });
}

void OfflineComp::load()
{
    FileChooserRunner::Chooser chooser;
    chooser.title = T::loadTitle;
    chooser.mode = FileChooserRunner::Mode::openFile;
    chooser.patterns = T::loadPatterns;
    FileChooserRunner::choose (*this, chooser, [this] (const juce::Array<juce::File>& chosen)
                               {
                                   // Nothing chosen, or a file that is gone, leaves playback and
                                   // the engine untouched.
                                   if (chosen.isEmpty() || ! chosen.getFirst().existsAsFile())
                                       return;
                                   session->sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_STOP);
                                   offline->loadAudio (chosen.getFirst()); // the engine reports its own failures
                                   // Called whether or not the load succeeded, so the controls
                                   // match the state it left behind.
                                   updateUIState();
                               });
}

void OfflineComp::save()
{
    FileChooserRunner::Chooser chooser;
    chooser.title = T::saveTitle;
    chooser.mode = FileChooserRunner::Mode::saveFile;
    FileChooserRunner::choose (*this, chooser, [this] (const juce::Array<juce::File>& chosen)
                               {
                                   if (chosen.isEmpty() || chosen.getFirst() == juce::File())
                                       return;
                                   // "mix.aif" and "mix" both become "mix.wav". The checks that
                                   // follow look at this name, since it may belong to a file other
                                   // than the one chosen.
                                   const auto target = chosen.getFirst().withFileExtension ("wav");
                                   if (! target.exists())
                                   {
                                       writeResult (target);
                                       return;
                                   }
                                   if (target.isDirectory())
                                   {
                                       showSaveFailure (target, T::targetIsFolder);
                                       return;
                                   }
                                   // The chooser warns of nothing: an existing file, the chosen
                                   // one or the one the "wav" name points at, is replaced only
                                   // when the user says so.
                                   MessageBoxRunner::askAsync (this,
                                                               { juce::MessageBoxIconType::QuestionIcon, T::replaceTitle,
                                                                 "\"" + target.getFullPathName() + "\"" + T::replaceQuestion },
                                                               T::replaceButton,
                                                               [this, target] (bool confirmed)
                                                               {
                                                                   // Refusing leaves the existing file as it is and
                                                                   // ends the save without a message.
                                                                   if (confirmed)
                                                                       writeResult (target);
                                                               });
                               });
}

// Checks everything again just before copying, as files may have changed while the chooser or the
// question was open. Each failure is reported and returns before the kept result is released, so
// the user can try saving again.
void OfflineComp::writeResult (const juce::File& target)
{
    const auto result = offline->getProcessedFile();
    if (result == juce::File() || ! result.existsAsFile())
    {
        showSaveFailure (target, T::noResult);
        return;
    }
    if (target.isDirectory())
    {
        showSaveFailure (target, T::targetIsFolder);
        return;
    }
    // Catches the engine's own result file as the target, whether named directly or reached
    // through a symbolic link. For a file that is no link, getLinkedTarget() gives the file
    // itself.
    if (target == result || (target.exists() && target.getLinkedTarget() == result.getLinkedTarget()))
    {
        showSaveFailure (target, T::targetIsResult);
        return;
    }

    juce::String failure;
    if (! AtomicFileWriter::copyFile (result, target, &failure))
    {
        showSaveFailure (target, failure);
        return;
    }
    log (T::saved + target.getFullPathName());
    // Released only when disconnected and when there is a callback to tell. While connected the
    // engine keeps the result, so it can be saved again under another name.
    if (offline->getState() == Offline::DISCONNECTED && onResultReleased)
        offline->releaseKeptResult(); // saved: the next connection starts afresh
    releaseIfDisconnected();
    updateUIState();
}

void OfflineComp::showSaveFailure (const juce::File& target, const juce::String& reason)
{
    log (T::saveFailedLog + target.getFullPathName() + ": " + reason);
    MessageBoxRunner::showAsync (this, { juce::MessageBoxIconType::WarningIcon, T::saveFailedTitle,
                                         T::saveFailed + target.getFullPathName() + ": " + reason });
}

void OfflineComp::releaseIfDisconnected()
{
    // Does nothing while connected, so writeResult() can call it after every successful save.
    if (offline->getState() != Offline::DISCONNECTED || ! onResultReleased)
        return;
    // The window deletes the strip in answer: never inside this strip's own call.
    juce::Component::SafePointer<OfflineComp> self (this);
    juce::MessageManager::callAsync ([self]
                                     {
                                         // Time has passed since the call was posted: the strip
                                         // may be gone or its callback cleared, so both are tested
                                         // again.
                                         if (self == nullptr || ! self->onResultReleased)
                                             return;
                                         // A copy: the window may delete the strip, and the
                                         // function with it, inside the call.
                                         const auto released = self->onResultReleased;
                                         released();
                                     });
}
