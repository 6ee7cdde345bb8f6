// The offline strip: its controls for every engine state and batch state, its progress texts,
// the reservation warning before processing, the output rate, Save (the wav name, asking before
// replacing, refusals and failures), Load, the waveform's painting, and a whole take driven
// through its buttons against the stand-in audio server, rendered off-screen.
#include <gtest/gtest.h>

#include "Artwork.h"
#include "editor/offline/OfflineComp.h"
#include "helpers/OfflineResultRoad.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ReadOnlyFolder.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/SlowBuild.h"
#include "helpers/WavFixtures.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineTexts.h"
#include "session/Equip.h"
#include "settings/ImageStore.h"
#include "settings/Paths.h"

#include <sys/stat.h>

using namespace tessivar::test;

namespace
{
namespace T = OfflineStripText;

// Returns the first direct child button whose text matches exactly, or null. Nested children are
// not searched, while disabled buttons are found too, so callers check isEnabled() themselves.
juce::Button* findButton (juce::Component& strip, const juce::String& text)
{
    for (auto* child : strip.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

// Takes the first combo box among the direct children, which works as long as the rate combo comes
// first in the strip. Returns null if there is none.
juce::ComboBox* findCombo (juce::Component& strip)
{
    for (auto* child : strip.getChildren())
        if (auto* c = dynamic_cast<juce::ComboBox*> (child))
            return c;
    return nullptr;
}

// Recognises the status label by its exact bounds, so moving or resizing it in the strip's layout
// means changing the rectangle here. The text returned when nothing matches is not empty, so a
// check for a cleared status fails as well when the label is not found.
juce::String statusText (juce::Component& strip)
{
    for (auto* child : strip.getChildren())
        if (auto* l = dynamic_cast<juce::Label*> (child); l != nullptr && l->getBounds() == juce::Rectangle<int> (270, 20, 520, 60))
            return l->getText();
    return "<no status label>";
}

/** Clicks a button as the user would (the click arrives on the message loop). */
void click (juce::Component& strip, const juce::String& text)
{
    auto* b = findButton (strip, text);
    // A failed ASSERT leaves this helper only; the calling test carries on, and its later
    // expectations may then fail for the same reason.
    ASSERT_NE (b, nullptr) << text;
    ASSERT_TRUE (b->isEnabled()) << text;
    b->triggerClick();
    pumpMessages (20);
}

/** The six buttons and the combo, enabled or not, in one text: "Arm Load Batch... ..." of those on. */
std::string enabledControls (juce::Component& strip)
{
    // The names are joined in this fixed order whatever order the strip holds its children in, so
    // tests can compare whole strings such as "Process Cancel rate". A missing control reads the
    // same as a disabled one.
    std::string on;
    for (const auto* text : { T::arm, T::load, T::batch, T::process, T::cancel, T::save })
        if (auto* b = findButton (strip, text); b != nullptr && b->isEnabled())
            on += std::string (on.empty() ? "" : " ") + text;
    if (auto* c = findCombo (strip); c != nullptr && c->isEnabled())
        on += std::string (on.empty() ? "" : " ") + "rate";
    return on;
}

/** Leaves a render of the strip, on the window's ground, beside the other test renders. */
void saveScreen (juce::Component& strip, const juce::String& name)
{
    snapshotToPng (strip, name.toStdString(), juce::Colour (0xff2b2d31));
}

// Paints the strip over solid black, so a colour at half opacity comes out at half its channel
// values, and pixels the strip leaves alone read as opaque black.
juce::Image render (juce::Component& strip)
{
    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    strip.paintEntireComponent (g, true);
    return image;
}

// Builds a free unit's status from pairs of start and end, both absolute times in milliseconds. An
// empty list gives a status without reservations.
ClientAudio::equip_status reservationsStatus (std::vector<std::pair<int64_t, int64_t>> reservations)
{
    ClientAudio::equip_status status;
    status.set_state (ClientAudio::equip_status::STATE_FREE);
    for (const auto& [start, end] : reservations)
    {
        auto* r = status.add_reservations();
        r->set_start_ms (start);
        r->set_end_ms (end);
    }
    return status;
}

// Keeps only the nine permission bits, so the file type does not disturb a comparison. A file that
// cannot be read by stat gives -1, which no real mode can equal.
int fileMode (const juce::File& f)
{
    struct stat st {};
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? (int) (st.st_mode & 0777) : -1;
}

/** A message box runner that keeps every box open until the test dismisses it. */
class HeldBoxRunner : public MessageBoxRunner
{
public:
    // Installing returns the runner that was active, and the destructor puts that one back.
    // Runners must therefore end in the reverse order of their creation, which nested scopes give.
    HeldBoxRunner() : previous (MessageBoxRunner::install (this)) {}
    ~HeldBoxRunner() override { MessageBoxRunner::install (previous); }

    std::vector<Box> boxes;
    std::vector<std::function<void()>> dismissals;

protected:
    // Only stores the box and its continuation, so whatever the strip does after the box stays
    // pending. The same index in both vectors belongs to the same box.
    void run (juce::Component*, const Box& box, std::function<void()> dismissed) override
    {
        boxes.push_back (box);
        dismissals.push_back (std::move (dismissed));
    }

private:
    MessageBoxRunner* previous;
};

/** The whole road (a Session beside the stand-in server) with a strip over its engine and a
    plain component standing in for the batch window. */
struct StripRoad : ResultRoad
{
    StripRoad()
    {
        strip = std::make_unique<OfflineComp> (&s.session, &batch);
        strip->setBounds (0, 0, 1095, 95);
        pumpMessages (20);
    }

    Offline& engine() { return s.session.offline; }

    /** Captured, processed and waiting with its result: PROCESSED. */
    bool processed (double seconds = 0.5)
    {
        // The processing step runs only if the capture succeeded, so false can mean that either of
        // the two failed.
        return capture (48000.0, seconds, 7) && process (48000.0) == Offline::PROCESSED;
    }

    // Only names the folder; a test that writes into it has to create it first.
    juce::File scratch() const { return folder.getChildFile ("saved"); }

    // Declared before the strip, which is given its address. Members are destroyed in reverse
    // order, so the strip goes first, then this component, and last the base with the session and
    // its engine.
    juce::Component batch;
    std::unique_ptr<OfflineComp> strip;
};
} // namespace

//==============================================================================
TEST (OfflineStripTest, ControlsFollowTheEngineStateAndTheBatchState)
{
    struct Row
    {
        int state;
        bool resultHeld;
        const char* enabled; // Arm Load Batch Process Cancel Save rate
        bool armOff;
        // No value means that the state has no text of its own to set, as in RECEIVING, where the
        // progress text is shown instead. An empty string is a value and clears the label, as in
        // IDLE.
        std::optional<juce::String> status;
        bool resultCarried = false; // PROCESSED from an earlier connection
    };
    const juce::String empty;
    // The two PROCESSED rows differ only in resultCarried: a result from an earlier connection can
    // still be saved or cancelled, but not processed again. The two DISCONNECTED rows differ in
    // whether there is a result to save or drop.
    const Row rows[] = {
        { Offline::DISCONNECTED, false, "", false, empty },
        { Offline::DISCONNECTED, true, "cancel save", false, empty },
        { Offline::IDLE, false, "arm load batch rate", false, empty },
        { Offline::ARMED, false, "arm rate", false, juce::String (T::waiting) },
        { Offline::CAPTURING, false, "cancel rate", true, juce::String (T::uploading) },
        { Offline::WAIT_FOR_CAPTURE_COMPLETE, false, "cancel rate", true, juce::String (T::uploading) },
        { Offline::CAPTURED, false, "process cancel rate", false, empty },
        { Offline::LOADING, false, "cancel rate", true, juce::String (T::uploading) },
        { Offline::RECEIVING, false, "cancel", false, std::nullopt },
        { Offline::PROCESSED, false, "process cancel save", false, empty },
        { Offline::PROCESSED, false, "cancel save", false, empty, true },
    };
    // Only the DISCONNECTED row reads whether a result is held.
    EXPECT_EQ (OfflineComp::controlsFor (Offline::PROCESSED, 0, true).save, true);
    EXPECT_EQ (OfflineComp::controlsFor (Offline::IDLE, 0, true).cancel, false);

    // Lists the flags that are set in the same order as the strings in the rows, so a new flag has
    // to be added at the matching place in both.
    auto describe = [] (const OfflineComp::Controls& c)
    {
        std::string on;
        const std::pair<bool, const char*> flags[] = { { c.arm, "arm" },         { c.load, "load" },     { c.batch, "batch" },
                                                       { c.process, "process" }, { c.cancel, "cancel" }, { c.save, "save" },
                                                       { c.rate, "rate" } };
        for (const auto& [set, name] : flags)
            if (set)
                on += std::string (on.empty() ? "" : " ") + name;
        return on;
    };

    for (const auto& row : rows)
        for (const int batchState : { 0, 1, 2, 3 })
        {
            SCOPED_TRACE (std::string (Offline::getStateName (row.state)) + (row.resultHeld ? " with a result" : "")
                          + (row.resultCarried ? " carried over" : "") + ", batchState " + std::to_string (batchState));
            const auto c = OfflineComp::controlsFor (row.state, batchState, row.resultHeld, row.resultCarried);
            // Any batch state other than 0 switches off every control, whatever the engine is
            // doing. The switch-off of Arm and the status text below do not depend on the batch
            // state, so their expected values stay the same for all four.
            EXPECT_EQ (describe (c), batchState == 0 ? std::string (row.enabled) : std::string());
            EXPECT_EQ (c.armOff, row.armOff);
            EXPECT_EQ (c.status, row.status);
            EXPECT_EQ (c.showBatch, batchState != 0);
        }
}

// progressText is called directly with made-up counters, so no engine, upload or timer is involved
// and odd cases, such as a missing channel, can be set up exactly.
TEST (OfflineStripTest, ProgressTextsCountTheirOwnCounters)
{
    using P = OfflineComp::Progress;
    struct Row
    {
        const char* name;
        int state;
        P progress;
        std::optional<juce::String> text;
    };
    // A load divides by the file's length, so 250 of 1000 is 25% and the 900 pushed is ignored; a
    // capture has no length and divides by what was pushed, so 300 of 400 is 75%. A zero divisor
    // or a missing channel gives 0%. 2 of 3 is 66.67 and shows as 66. The large track's counters
    // exceed what 32 bits can hold.
    const Row rows[] = {
        { "a load counts against the file's length", Offline::LOADING, { true, 250, 1000, 900, false, 0, 0 }, "Uploading audio (25%)..." },
        { "a capture counts against what was pushed", Offline::WAIT_FOR_CAPTURE_COMPLETE, { true, 300, 0, 400, false, 0, 0 }, "Uploading audio (75%)..." },
        { "nothing pushed yet", Offline::WAIT_FOR_CAPTURE_COMPLETE, { true, 0, 0, 0, false, 0, 0 }, "Uploading audio (0%)..." },
        { "no upload channel", Offline::LOADING, { false, 5, 10, 10, false, 0, 0 }, "Uploading audio (0%)..." },
        { "truncated, not rounded", Offline::LOADING, { true, 2, 3, 0, false, 0, 0 }, "Uploading audio (66%)..." },
        { "processing counts against the expected length", Offline::RECEIVING, { false, 0, 0, 0, true, 480, 960 }, "Processing audio (50%)..." },
        { "more than expected is not clamped", Offline::RECEIVING, { false, 0, 0, 0, true, 1100, 1000 }, "Processing audio (110%)..." },
        { "no result channel", Offline::RECEIVING, { false, 0, 0, 0, false, 480, 960 }, "Processing audio (0%)..." },
        { "no expected length", Offline::RECEIVING, { false, 0, 0, 0, true, 480, 0 }, "Processing audio (0%)..." },
        { "a large track in 64 bits", Offline::RECEIVING, { false, 0, 0, 0, true, 90000000000ull, 100000000000ull }, "Processing audio (90%)..." },
        { "other states keep the text", Offline::CAPTURING, { true, 1, 2, 2, false, 0, 0 }, std::nullopt },
        { "processed keeps the text", Offline::PROCESSED, { false, 0, 0, 0, true, 1, 1 }, std::nullopt },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (OfflineComp::progressText (row.state, row.progress), row.text);
    }
}

// The overlap check gets the current time as an argument, so the borders can be tested to the
// second without depending on the clock.
TEST (OfflineStripTest, AReservationStartingBeforeTheTrackIsDoneWarns)
{
    const int64_t now = 1'800'000'000'000;
    struct Row
    {
        const char* name;
        double seconds;
        std::vector<int64_t> starts;
        bool warns;
    };
    // The rows fit one rule: the track's whole seconds plus 15 must be more than the seconds to
    // the nearest coming start. For a start in 40 s, 25 + 15 = 40 does not warn and 26 + 15 = 41
    // does. Starts already past are skipped. Without any start a day, 86400 s, is assumed, so
    // 86390 + 15 = 86405 warns.
    const Row rows[] = {
        { "30 s track, reservation in 40 s", 30.0, { now + 40000 }, true },
        { "20 s track, reservation in 40 s", 20.0, { now + 40000 }, false },
        { "25 s track: 40 is not more than 40", 25.0, { now + 40000 }, false },
        { "25.9 s counts its whole seconds", 25.9, { now + 40000 }, false },
        { "26 s track", 26.0, { now + 40000 }, true },
        { "a reservation already started", 30.0, { now - 1000 }, false },
        { "the nearest of several", 30.0, { now + 600000, now + 44999, now - 5 }, true },
        { "no reservation: a day ahead", 86390.0, {}, true },
        { "no reservation, a short track", 60.0, {}, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (OfflineComp::reservationOverlaps (row.seconds, now, row.starts), row.warns);
    }
}

//==============================================================================
TEST (OfflineStripTest, TheStoredRateReachesTheComboTheEngineAndTheFileOnce)
{
    struct Row
    {
        int stored;
        int expected;
    };
    // The first two rates are taken as stored. The third is not one the strip offers, so it falls
    // back to 48000, and the corrected value must also reach the settings.
    for (const auto row : { Row { 96000, 96000 }, Row { 44100, 44100 }, Row { 12345, 48000 } })
    {
        SCOPED_TRACE (row.stored);
        LogCapture log;
        TestProcessor processor;
        // The comma expression makes keepWebServiceLocal() run before the Session is constructed;
        // its result is dropped and the processor's address is what gets passed.
        Session session ((keepWebServiceLocal(), &processor), &processor.treeState);
        processor.attachState();
        session.userSettings.setSetting ("offlineSampleRate", row.stored);
        // A value that none of the rows expects, so a match further down shows that the strip set
        // the engine's rate and did not merely find it there.
        session.offline.outputRate = 1.0;
        const auto file = Paths::getUserLibraryFolder().getChildFile (userSettingsPath);
        // With the file gone, its later presence shows a save made after this point, and not one
        // left from an earlier row.
        ASSERT_TRUE (file.deleteFile());

        juce::Component batch;
        OfflineComp strip (&session, &batch);
        auto* combo = findCombo (strip);
        ASSERT_NE (combo, nullptr);
        // The combo's item ids are the rates themselves, so the selected id can be compared with
        // the rate directly.
        EXPECT_EQ (combo->getSelectedId(), row.expected);
        EXPECT_EQ (combo->getText(), juce::String (row.expected));
        // The engine gets the size of the waveform area as soon as the strip is constructed,
        // although the strip has no bounds yet.
        EXPECT_EQ (session.offline.displayWidth.load(), 517);
        EXPECT_EQ (session.offline.displayHeight.load(), 60);

        // The save comes later through the message loop, so the file is waited for before the
        // engine's rate and the stored setting are checked.
        ASSERT_TRUE (pumpUntil ([&] { return file.existsAsFile(); }, 2000)) << "the settings were not saved";
        EXPECT_EQ (session.offline.outputRate.load(), (double) row.expected);
        EXPECT_EQ ((int) session.userSettings.getSetting ("offlineSampleRate"), row.expected);
        EXPECT_TRUE (file.loadFileAsString().contains ("offlineSampleRate=\"" + juce::String (row.expected) + "\""));

        // Once: nothing writes the file again.
        ASSERT_TRUE (file.deleteFile());
        // Gives a repeated save time to happen; a strip that wrote its settings again on each
        // update would bring the file back here.
        pumpMessages (200);
        EXPECT_FALSE (file.existsAsFile());
    }
}

// Paints without a connection, so the engine is not in PROCESSED and the waveform must appear in
// its dimmed form. The full colour is checked in the test of a whole take.
TEST (OfflineStripTest, TheStripPaintsItsImagesAndTheWaveformFullInProcessedOnly)
{
    TestProcessor processor;
    Session session ((keepWebServiceLocal(), &processor), &processor.treeState);
    processor.attachState();
    juce::Component batch;
    OfflineComp strip (&session, &batch);
    strip.setBounds (0, 0, 1095, 95);

    const auto title = ImageStore::fromMemory (Artwork::offline_title_png, Artwork::offline_title_pngSize);
    const auto frame = ImageStore::fromMemory (Artwork::offline_display_png, Artwork::offline_display_pngSize);
    // The pixel positions below rest on these sizes: the title is looked for at (12, 20) over 124
    // x 43, the frame at (270, 7) over 523 x 80, and the waveform area begins inside the frame at
    // (275, 20).
    EXPECT_EQ (title.getBounds(), juce::Rectangle<int> (124, 43));
    EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (523, 80));

    // A flat line across the display, 30 pixels down, from the first point to the last.
    {
        // The path is shared with the engine, so it is changed only under its lock. The inner
        // scope lets the lock go before the strip is painted.
        const juce::ScopedLock sl (session.offline.pathLock);
        session.offline.waveformPath.clear();
        // The half pixel puts the line on the centre of pixel row 30. A stroke one pixel wide then
        // fills that row, while at 30.0 it would spread weakly over two rows and miss the expected
        // colour.
        session.offline.waveformPath.startNewSubPath (0.0f, 30.5f);
        session.offline.waveformPath.lineTo (516.0f, 30.5f);
    }
    const auto image = render (strip);

    // The frame's black field around the line, its grey bevel, and the title's orange letters.
    EXPECT_EQ (image.getPixelAt (270 + 100, 7 + 5).getARGB(), 0xff000000u);
    EXPECT_NE (image.getPixelAt (270, 7 + 40).getARGB(), 0xff000000u);
    // Letters have smoothed edges, so the test counts clearly orange pixels in the title's area
    // instead of checking single ones. More than 50 tells drawn letters from an empty field.
    int orange = 0;
    for (int y = 20; y < 20 + 43; ++y)
        for (int x = 12; x < 12 + 124; ++x)
            orange += image.getPixelAt (x, y).getRed() > 180 && image.getPixelAt (x, y).getGreen() < 140 ? 1 : 0;
    EXPECT_GT (orange, 50);

    // Not PROCESSED: the line is the orange at half opacity over black.
    for (const int x : { 0, 250, 515 })
    {
        SCOPED_TRACE (x);
        // The full colour is e5 67 28, so half opacity over black gives about 114, 51 and 20, with
        // 3 either way for rounding. The columns 0, 250 and 515 show that the path is neither
        // shifted nor cut off at the ends, and the black pixel two rows higher that the line is
        // thin.
        const auto p = image.getPixelAt (275 + x, 20 + 30);
        EXPECT_NEAR (p.getRed(), 0xe5 / 2, 3);
        EXPECT_NEAR (p.getGreen(), 0x67 / 2, 3);
        EXPECT_NEAR (p.getBlue(), 0x28 / 2, 3);
        EXPECT_EQ (image.getPixelAt (275 + x, 20 + 28).getARGB(), 0xff000000u);
    }
}

//==============================================================================
TEST (OfflineStripTest, ATakeArmedPlayedProcessedAndSavedThroughTheStripIsWhatTheHostPlayed)
{
    // Both runners are declared before the road, so they outlive the strip and are still there for
    // anything it asks while it is taken down.
    ScriptedFileChooserRunner chooser;
    ScriptedMessageBoxRunner boxes;
    StripRoad road;
    auto& engine = road.engine();
    auto& strip = *road.strip;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    road.s.session.setHostSettings (rate, block, 2, 2);
    ASSERT_TRUE (road.s.connect());
    road.s.session.reset (true);
    pumpMessages (50);
    // Called directly so that the controls are up to date now, without waiting for the strip's own
    // timer.
    strip.updateUIState();
    EXPECT_EQ (enabledControls (strip), "Arm Load Batch... rate");
    saveScreen (strip, "offline-strip-idle");

    click (strip, T::arm);
    ASSERT_EQ (engine.getState(), Offline::ARMED);
    EXPECT_EQ (statusText (strip), T::waiting);
    EXPECT_TRUE (findButton (strip, T::arm)->getToggleState());

    // Three seconds of noise through the host's audio block, with a scripted play head.
    std::mt19937 rng (11);
    // The generator's fixed seed gives the same noise in every run. Noise makes a lost, repeated
    // or shifted block show in the sample comparison, which silence would hide, and the limit of
    // 0.8 stays below full scale, so nothing clips.
    std::uniform_real_distribution<float> dist (-0.8f, 0.8f);
    const int total = (int) (rate * 3.0);
    // The noise is kept in the road because takeAs24() delivers it at the end for the comparison
    // with the saved file.
    road.take.assign (2, std::vector<float> ((size_t) total));
    for (auto& channel : road.take)
        for (auto& x : channel)
            x = dist (rng);
    juce::AudioBuffer<float> buffer (2, block);
    road.playHead.playing = true;
    bool sawUpload = false;
    for (int at = 0; at < total; at += block)
    {
        // The take has 144000 samples, which is 281 blocks of 512 and a last one of 128, so a
        // short final block is covered too.
        const int n = std::min (block, total - at);
        buffer.setSize (2, n, false, false, true);
        // The buffer is filled again from the take for each block, since processBlock gets it as a
        // writable buffer and its contents afterwards cannot be relied on.
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, road.take[(size_t) ch].data() + at, n);
        road.s.session.processBlock (buffer, false);
        // Moves the play head on by exactly the samples just played, so that the next block
        // follows without a jump in the transport.
        road.playHead.position += n;

        // The strip follows the engine on its own timer, and the Session resets the audio path
        // at the capture's start. The message loop runs a little between blocks rather than for
        // long at once: a host that sends no block for a while has stopped, and the take would
        // end with it.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        // The first ten blocks are left out because the strip may not have followed the engine
        // yet. Once the upload text has been seen, the checks inside are not repeated.
        if (at >= block * 10 && ! sawUpload)
        {
            if (statusText (strip) == juce::String (T::uploading))
            {
                sawUpload = true;
                EXPECT_EQ (engine.getState(), Offline::CAPTURING);
                EXPECT_FALSE (findButton (strip, T::arm)->getToggleState()) << "the capture's start switches Arm off";
                EXPECT_EQ (enabledControls (strip), "Cancel rate");
            }
        }
    }
    EXPECT_TRUE (sawUpload) << "the strip never showed the upload while the take played";
    // The render is left after the last played block: taken between two blocks, it could hold
    // the host for longer than three blocks on a slow build, which ends the take as a pause.
    if (statusText (strip) == juce::String (T::uploading))
        saveScreen (strip, "offline-strip-uploading");
    // Stopped blocks until the Session has seen the stop: the first one ends the take, even
    // while a reset holds the audio path; none of them may reach the take.
    road.playHead.playing = false;
    // The last played block left the buffer at 128 samples, so it goes back to the full block
    // size. It is cleared so that a stopped block which did reach the take would differ from the
    // noise.
    buffer.setSize (2, block);
    buffer.clear();
    // Ends as soon as the engine leaves CAPTURING and gives up after 200 rounds of about 10 ms, so
    // an engine that never sees the stop makes the test fail at the next wait instead of hanging.
    for (int i = 0; i < 200 && engine.getState() == Offline::CAPTURING; ++i)
    {
        road.s.session.processBlock (buffer, false);
        pumpMessages (10);
    }
    // Leaving CAPTURING is not yet the end, as the rest of the upload still has to arrive at the
    // server; CAPTURED is reached only after that.
    ASSERT_TRUE (pumpUntil ([&] { return engine.getState() == Offline::CAPTURED; }, 30000));
    pumpMessages (20);
    EXPECT_EQ (enabledControls (strip), "Process Cancel rate");
    EXPECT_EQ (statusText (strip), "");

    click (strip, T::process);
    ASSERT_TRUE (pumpUntil ([&] { return engine.getState() == Offline::PROCESSED; }, 30000));
    pumpMessages (50);
    EXPECT_EQ (enabledControls (strip), "Process Cancel Save");
    EXPECT_TRUE (boxes.boxes.empty()) << "no reservation, no warning";
    saveScreen (strip, "offline-strip-processed");

    // The processed waveform in full orange inside the display.
    const auto image = render (strip);
    // Narrow enough to tell the full colour from the dimmed one, whose red is only about 114
    // against the 224 asked for here.
    auto isFullOrange = [] (juce::Colour c) { return c.getRed() >= 0xe0 && std::abs (c.getGreen() - 0x67) < 8 && std::abs (c.getBlue() - 0x28) < 8; };
    int full = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 275; x < 275 + 517; ++x)
            full += isFullOrange (image.getPixelAt (x, y)) ? 1 : 0;
    EXPECT_GT (full, 300);
    // The frame covers the columns 270 to 792, so 268 and 795 lie two and three pixels beyond its
    // edges. A waveform painted without regard to its area would show up there.
    for (int y = 0; y < 95; ++y)
        for (const int x : { 268, 795 })
            EXPECT_FALSE (isFullOrange (image.getPixelAt (x, y))) << "outside the display at " << x << ", " << y;

    // The chosen name ends in aiff on purpose: the strip writes a wav file, so it must change the
    // ending, and no file may appear under the name as chosen.
    const auto target = road.scratch().getChildFile ("take.aiff");
    ASSERT_TRUE (road.scratch().createDirectory());
    chooser.script ({ target });
    click (strip, T::save);
    pumpMessages (50);
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, T::saveTitle);
    EXPECT_EQ (chooser.requests[0].mode, FileChooserRunner::Mode::saveFile);
    EXPECT_EQ (chooser.requests[0].patterns, "");

    const auto saved = target.withFileExtension ("wav");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (boxes.boxes.empty());
    const auto got = RiffWave::read (saved);
    const auto sent = road.sent (1);
    // The saved samples are compared twice, with what the server sent and with what was played.
    // The first alone would not notice a fault on the way up.
    ASSERT_TRUE (got.error.empty()) << got.error;
    ASSERT_TRUE (sent.error.empty()) << sent.error;
    EXPECT_EQ (got.bits, 24);
    EXPECT_EQ (got.rate, 48000);
    EXPECT_EQ (got.channels, 2);
    expectSameSamples (got, sent.samples);
    // The stand-in echoes the take: the saved file is what the host played, sample for sample.
    expectSameSamples (got, road.takeAs24());
    juce::MemoryBlock a, b;
    ASSERT_TRUE (saved.loadFileAsData (a));
    ASSERT_TRUE (engine.getProcessedFile().loadFileAsData (b));
    EXPECT_TRUE (a == b) << "the saved file is the result, byte for byte";

    // The usual rights of a new file, not owner-only.
    const auto plain = road.scratch().getChildFile ("plain");
    // A file created the plain way in the same folder has the rights the user's umask gives, for
    // example 0644 for a umask of 022. Comparing with it avoids a fixed mode that would fail under
    // another umask.
    ASSERT_TRUE (plain.create().wasOk());
    EXPECT_EQ (fileMode (saved), fileMode (plain));
}

// A host that stops calling the plug-in in the middle of a take, its transport still playing:
// the take is dropped, and the box the strip shows names that cause in the user's words, with
// how long the host was gone; the log keeps its own line.
TEST (OfflineStripTest, ATakeDroppedBecauseTheHostStoppedCallingSaysSoInItsBox)
{
    ScriptedMessageBoxRunner boxes;
    StripRoad road;
    auto& engine = road.engine();
    constexpr int block = 512;
    road.s.session.setHostSettings (48000.0, block, 2, 2);
    ASSERT_TRUE (road.s.connect());
    road.s.session.reset (true);
    pumpMessages (50);
    click (*road.strip, T::arm);
    ASSERT_EQ (engine.getState(), Offline::ARMED);

    juce::AudioBuffer<float> buffer (2, block);
    // Silence is enough here, as the take is dropped and no samples are compared.
    buffer.clear();
    road.playHead.playing = true;
    // Blocks and the message loop take turns until the capture has begun, for at most 200 blocks.
    // After this loop no further block is sent, which is the very condition being tested, while
    // the play head still says playing.
    for (int i = 0; i < 200 && engine.getState() != Offline::CAPTURING; ++i)
    {
        road.s.session.processBlock (buffer, false);
        road.playHead.position += block;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    ASSERT_EQ (engine.getState(), Offline::CAPTURING);

    // No block for longer than the take waits for a host.
    ASSERT_TRUE (pumpUntil ([&] { return ! boxes.boxes.empty(); }, scaledMs (10000) + Session::takeStallMs));
    EXPECT_EQ (engine.getState(), Offline::IDLE);
    const auto& box = boxes.boxes.front();
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (box.text.startsWith (T::errorWithCause)) << box.text;
    EXPECT_TRUE (box.text.contains (OfflineText::causeHostGone) && box.text.contains (OfflineText::causeHostGoneEnd)) << box.text;
    // Reads the number that directly follows the first part of the cause. The text gives seconds
    // and the constant milliseconds, hence the division; the 0.05 leaves room for rounding in the
    // shown figure.
    const auto seconds = box.text.fromFirstOccurrenceOf (OfflineText::causeHostGone, false, false).getDoubleValue();
    EXPECT_GE (seconds, Session::takeStallMs / 1000.0 - 0.05) << box.text;
    EXPECT_EQ (road.s.log.countStartingWith (juce::String (" ") + OfflineText::captureHostGone), 1);
    road.playHead.playing = false;
}

// One processed result serves all the cases, which run in order in the same folder: the second
// replaces the mix.wav that the first one left in place.
TEST (OfflineStripTest, SaveAsksBeforeReplacingAndRefusesOrReportsWhatItCannotWrite)
{
    ScriptedFileChooserRunner chooser;
    ScriptedMessageBoxRunner boxes;
    StripRoad road;
    ASSERT_TRUE (road.processed());
    pumpMessages (20);
    auto& strip = *road.strip;
    const auto result = road.engine().getProcessedFile();
    juce::MemoryBlock resultBytes;
    // The bytes are read once before any save, so a later case that damaged the result file itself
    // would be noticed.
    ASSERT_TRUE (result.loadFileAsData (resultBytes));
    const auto dir = road.scratch();
    ASSERT_TRUE (dir.createDirectory());

    auto save = [&] (const juce::File& chosen)
    {
        // Cleared before each save so that the counts in a case cover that save alone.
        boxes.boxes.clear();
        boxes.questions.clear();
        chooser.script ({ chosen });
        click (strip, T::save);
        pumpMessages (50);
    };
    // A file that cannot be read counts as different, so a missing target fails the check too.
    auto sameAsResult = [&] (const juce::File& f)
    {
        juce::MemoryBlock m;
        return f.loadFileAsData (m) && m == resultBytes;
    };

    {
        SCOPED_TRACE ("an existing mix.wav under the name mix.aiff: asked, declined, kept");
        // Only mix.wav exists, not the chosen mix.aiff. The question must therefore be about the
        // name that will really be written, otherwise the user's file would be lost without being
        // asked.
        const auto existing = dir.getChildFile ("mix.wav");
        ASSERT_TRUE (existing.replaceWithText ("keep me"));
        save (dir.getChildFile ("mix.aiff"));
        // No answer has been scripted, and the runner then declines, so the old contents must
        // survive.
        ASSERT_EQ (boxes.questions.size(), 1u);
        EXPECT_EQ (boxes.questions[0], T::replaceButton);
        EXPECT_TRUE (boxes.boxes[0].text.contains (existing.getFullPathName()));
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
        EXPECT_EQ (dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1) << "no temporary left";
    }
    {
        SCOPED_TRACE ("asked again and confirmed: replaced");
        // The answer has to be ready before the click, because the question is put and answered
        // while save() runs the message loop.
        boxes.scriptAnswer (true);
        save (dir.getChildFile ("mix.aiff"));
        EXPECT_EQ (boxes.questions.size(), 1u);
        EXPECT_TRUE (sameAsResult (dir.getChildFile ("mix.wav")));
        EXPECT_FALSE (dir.getChildFile ("mix.aiff").exists());
    }
    struct Refusal
    {
        const char* name;
        juce::File chosen;
        juce::String reason;
    };
    ASSERT_TRUE (dir.getChildFile ("folder.wav").createDirectory());
    const Refusal refusals[] = {
        { "a folder under the wav name", dir.getChildFile ("folder.aiff"), T::targetIsFolder },
        { "the result file itself", result, T::targetIsResult },
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.name);
        // A yes lies ready in case the strip asks about replacing, so the refusal has to hold even
        // when the user agrees.
        boxes.scriptAnswer (true);
        save (r.chosen);
        ASSERT_FALSE (boxes.boxes.empty());
        // The last box is the one to check, since a question about replacing may have come before
        // the warning.
        const auto& box = boxes.boxes.back();
        EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (box.title, T::saveFailedTitle);
        EXPECT_TRUE (box.text.contains (r.reason)) << box.text;
        EXPECT_TRUE (sameAsResult (result)) << "the result is untouched";
    }
    EXPECT_TRUE (dir.getChildFile ("folder.wav").isDirectory());

    {
        SCOPED_TRACE ("an unwritable folder: a warning naming the target and the reason");
        const auto locked = dir.getChildFile ("locked");
        ASSERT_TRUE (locked.createDirectory());
        ReadOnlyFolder readOnly (locked);
        ASSERT_TRUE (readOnly.ok());
        save (locked.getChildFile ("out.wav"));
        ASSERT_EQ (boxes.boxes.size(), 1u);
        EXPECT_TRUE (boxes.questions.empty());
        EXPECT_EQ (boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
        EXPECT_TRUE (boxes.boxes[0].text.contains (locked.getChildFile ("out.wav").getFullPathName())) << boxes.boxes[0].text;
        // The first letter is left out so that the system's reason matches whether or not it is
        // written with a capital.
        EXPECT_TRUE (boxes.boxes[0].text.contains ("ermission")) << boxes.boxes[0].text;
        // An attempt that fails must not leave a partial or temporary file behind.
        EXPECT_EQ (locked.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
    {
        SCOPED_TRACE ("a cancelled chooser does nothing");
        chooser.scriptCancel();
        boxes.boxes.clear();
        click (strip, T::save);
        pumpMessages (50);
        EXPECT_TRUE (boxes.boxes.empty());
    }
}

// Each row gives a reservation to one unit, clicks Process and looks at two things: whether the
// warning came, and that processing started regardless, as the warning informs but does not hold
// the user back.
TEST (OfflineStripTest, ProcessWarnsOfReservationsOnEitherSideAndStartsAfterwards)
{
    StripRoad road;
    ASSERT_TRUE (road.capture (48000.0, 1.0, 3)); // a one-second track: warns below 16 s ahead
    pumpMessages (20);
    auto& session = road.s.session;
    // Creates a unit and enters it in the session under the same id, which is how the rack's left
    // and right entries below refer to it.
    auto unit = [&] (int id) { auto u = Equip::create (id, "UA_1176", "UA_1176_1", 2); SessionTestAccess::addUnit (session, id, u); return u; };
    auto left = unit (501), right = unit (502), elsewhere = unit (503);
    {
        // The rack's tree is rebuilt under the session's rack lock, so nobody who takes that lock
        // sees it half filled.
        const juce::ScopedLock sl (session.rackLock);
        auto rack = road.s.processor.treeState.state.getOrCreateChildWithName ("rack", nullptr);
        rack.removeAllChildren (nullptr);
        // The first position names a unit that does not exist. The check has to pass over it and
        // still reach the real pair in the second position.
        juce::ValueTree unknown ("pos0"), pair ("pos1");
        unknown.setProperty ("left", 999, nullptr); // names no unit
        unknown.setProperty ("right", 999, nullptr);
        pair.setProperty ("left", 501, nullptr);
        pair.setProperty ("right", 502, nullptr);
        rack.appendChild (unknown, nullptr);
        rack.appendChild (pair, nullptr);
    }

    struct Row
    {
        const char* name;
        std::shared_ptr<Equip> unit;
        int64_t startInMs, endInMs;
        bool warns;
    };
    // The track needs 1 + 15 = 16 s, so a start in 10 s warns and one in 60 s does not. A
    // reservation already running has no coming start, and one on a unit outside the rack does not
    // count, though it is only a second away.
    const Row rows[] = {
        { "left unit, 10 s ahead", left, 10000, 600000, true },
        { "right unit, 10 s ahead", right, 10000, 600000, true },
        { "left unit, 60 s ahead", left, 60000, 600000, false },
        { "started, ending in 5 s", right, -5000, 5000, false },
        { "a unit outside the rack", elsewhere, 1000, 600000, false },
    };
    // The count runs on over the whole test, so it is taken here and raised by one for each row.
    int started = road.texts.count (OfflineText::processingStart);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ScriptedMessageBoxRunner boxes;
        // All three units are given an empty status first, so that a reservation from the row
        // before cannot cause this row's warning.
        for (auto* u : { left.get(), right.get(), elsewhere.get() })
            u->applyStatus (reservationsStatus ({}));
        // Taken just before use, so the row's offsets still hold at the click. With 10 s against
        // the limit of 16 s, a slow machine does not change the outcome.
        const auto now = juce::Time::currentTimeMillis();
        row.unit->applyStatus (reservationsStatus ({ { now + row.startInMs, now + row.endInMs } }));

        click (*road.strip, T::process);
        ASSERT_TRUE (pumpUntil ([&] { return road.engine().getState() == Offline::PROCESSED; }, 30000));
        pumpMessages (20);
        // From the second row on the engine is in PROCESSED before the click already, so it is
        // this count, and not the state, that proves a new run.
        EXPECT_EQ (road.texts.count (OfflineText::processingStart), ++started) << "processing starts either way";
        ASSERT_EQ (boxes.boxes.size(), row.warns ? 1u : 0u);
        if (row.warns)
        {
            EXPECT_EQ (boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (boxes.boxes[0].title, T::warningTitle);
            EXPECT_EQ (boxes.boxes[0].text, T::reservationWarning);
            EXPECT_TRUE (road.s.log.contains (std::string (" ") + T::notEnoughTime));
        }
    }

    {
        SCOPED_TRACE ("the strip goes while the warning is open: nothing starts");
        // The scripted runner would close the box at once. This one keeps it open, so the strip
        // can be destroyed between the warning and its dismissal.
        HeldBoxRunner held;
        const auto now = juce::Time::currentTimeMillis();
        left->applyStatus (reservationsStatus ({ { now + 5000, now + 600000 } }));
        click (*road.strip, T::process);
        ASSERT_EQ (held.boxes.size(), 1u);
        road.strip.reset();
        // The continuations run after the strip is gone. They must notice this and do nothing, as
        // touching the strip here would be a use after its destruction.
        for (auto& dismiss : held.dismissals)
            dismiss();
        pumpMessages (100);
        EXPECT_EQ (road.texts.count (OfflineText::processingStart), started);
        EXPECT_EQ (road.engine().getState(), Offline::PROCESSED);
    }
}

// Covers both sides of Load: a choice that is no file leaves the engine and the transport alone,
// and a wave file stops the transport first and is then uploaded.
TEST (OfflineStripTest, LoadStopsTheTransportThenUploadsOnlyAWaveFile)
{
    ScriptedFileChooserRunner chooser;
    StripRoad road;
    road.s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (road.s.connect());
    road.s.session.reset (true);
    pumpMessages (20);
    road.strip->updateUIState();
    const auto dir = road.scratch();
    ASSERT_TRUE (dir.createDirectory());
    // The comma at the end belongs to the pattern, as without it a command such as 10 would be
    // counted as well.
    const std::string stopLine = " sending audio cmd, cmd: 1,";

    // Neither a missing file nor a folder can be loaded, and this must be found out before the
    // transport is stopped, so no stop command may appear in the log.
    for (const auto& nothing : { dir.getChildFile ("missing.wav"), dir })
    {
        SCOPED_TRACE (nothing.getFullPathName().toStdString());
        chooser.script ({ nothing });
        click (*road.strip, T::load);
        pumpMessages (50);
        EXPECT_EQ (road.engine().getState(), Offline::IDLE);
        EXPECT_EQ (road.s.log.countStartingWith (stopLine), 0);
    }
    ASSERT_EQ (chooser.requests.size(), 2u);
    EXPECT_EQ (chooser.requests[0].title, T::loadTitle);
    EXPECT_EQ (chooser.requests[0].patterns, T::loadPatterns);
    EXPECT_EQ (chooser.requests[0].mode, FileChooserRunner::Mode::openFile);

    // Long enough that its upload is seen under way.
    const auto wav = makeWav (dir.getChildFile ("song.wav"), 2, 48000.0, 24, 48000 * 40);
    // The file holds 40 s, that is 1,920,000 frames of 6 bytes or about 11.5 MB.
    chooser.script ({ wav.file });
    click (*road.strip, T::load);
    pumpMessages (10);
    EXPECT_EQ (road.s.log.countStartingWith (stopLine), 1);
    const auto lines = road.s.log.lines();
    const auto stopAt = std::find_if (lines.begin(), lines.end(), [&] (const auto& l) { return l.find (stopLine) != std::string::npos; });
    const auto loadAt = std::find_if (lines.begin(), lines.end(), [] (const auto& l) { return l.find ("received event: LOAD_START") != std::string::npos; });
    EXPECT_LT (stopAt, loadAt) << "the transport stops before the load starts";
    // If the load's line were missing, its iterator would be the end of the list and the order
    // check above would pass for any stop line found, so its presence is asserted as well.
    ASSERT_NE (loadAt, lines.end());

    // The upload's percentage counts against the file's length, every 50 ms.
    ASSERT_TRUE (pumpUntil ([&] { return statusText (*road.strip).startsWith (T::uploadingPercent) && ! statusText (*road.strip).startsWith ("Uploading audio (0%"); }, 10000))
        << statusText (*road.strip);
    EXPECT_EQ (enabledControls (*road.strip), "Cancel rate");
    saveScreen (*road.strip, "offline-strip-loading");
    click (*road.strip, T::cancel);
    EXPECT_TRUE (pumpUntil ([&] { return road.engine().getState() == Offline::IDLE; }, 5000));
}

// The same "processing stop" message is sent twice, during a batch run and outside one, and must
// have opposite effects on the strip's progress timer.
TEST (OfflineStripTest, ABatchRunsLoadKeepsTheTimerAndTheBatchWindowTakesTheControls)
{
    ScriptedFileChooserRunner chooser;
    StripRoad road;
    road.s.session.setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (road.s.connect());
    road.s.session.reset (true);
    pumpMessages (20);
    auto& strip = *road.strip;
    strip.updateUIState();
    EXPECT_FALSE (road.batch.isVisible());

    click (strip, T::batch);
    // The Batch button sets the engine's batch state to 1 and shows the component the strip was
    // given. With that state set, all of the strip's own controls are off.
    EXPECT_EQ (road.engine().batchState.load(), 1);
    EXPECT_TRUE (road.batch.isVisible());
    EXPECT_EQ (enabledControls (strip), "");

    // A run loading its next file: "processing stop" leaves the upload's percentage running.
    road.engine().batchState = 2;
    const auto dir = road.scratch();
    ASSERT_TRUE (dir.createDirectory());
    const auto wav = makeWav (dir.getChildFile ("next.wav"), 2, 48000.0, 24, 48000 * 40);
    // Loaded through the engine directly, because the strip's Load button is disabled while the
    // batch state is not 0.
    ASSERT_TRUE (road.engine().loadAudio (wav.file));
    pumpMessages (20);
    ASSERT_EQ (road.engine().getState(), Offline::LOADING);
    road.engine().sendActionMessage (OfflineText::processingStop);
    pumpMessages (20);
    // Noted after the message has been delivered, so a different percentage later on can only come
    // from a timer that is still running.
    const auto before = statusText (strip);
    EXPECT_TRUE (pumpUntil ([&] { return statusText (strip) != before && statusText (strip).startsWith (T::uploadingPercent); }, 10000))
        << statusText (strip);

    // Outside a run it stops it.
    road.engine().batchState = 0;
    road.engine().sendActionMessage (OfflineText::processingStop);
    pumpMessages (20);
    // The timer updates every 50 ms, so the 300 ms that follow would bring about six updates if it
    // had not been stopped, while the upload itself goes on.
    const auto frozen = statusText (strip);
    pumpMessages (300);
    EXPECT_EQ (statusText (strip), frozen);
    EXPECT_FALSE (road.batch.isVisible());
    // Ends the upload still under way, so the test does not finish in the middle of a load.
    road.engine().processEvent (Offline::CANCEL);
}

// The engine's error message is sent by hand, so neither a server nor a real failure is needed.
// Only state 2, a batch in progress, keeps the box away; in state 1 and 3 it is shown as it is in
// 0.
TEST (OfflineStripTest, AnOfflineErrorIsShownOutsideABatchRunOnly)
{
    ScriptedMessageBoxRunner boxes;
    TestProcessor processor;
    Session session ((keepWebServiceLocal(), &processor), &processor.treeState);
    processor.attachState();
    juce::Component batch;
    OfflineComp strip (&session, &batch);
    for (const int batchState : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (batchState);
        boxes.boxes.clear();
        session.offline.batchState = batchState;
        session.offline.sendActionMessage (OfflineText::offlineError);
        pumpMessages (30);
        ASSERT_EQ (boxes.boxes.size(), batchState == 2 ? 0u : 1u);
        if (! boxes.boxes.empty())
        {
            EXPECT_EQ (boxes.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (boxes.boxes[0].title, T::errorTitle);
        }
    }
}

// Shows that a result outlives its connection: the engine is DISCONNECTED, yet the strip still
// offers Save and writes the same bytes.
TEST (OfflineStripTest, AResultHeldWhenTheConnectionGoesCanStillBeSaved)
{
    ScriptedFileChooserRunner chooser;
    ScriptedMessageBoxRunner boxes;
    StripRoad road;
    ASSERT_TRUE (road.processed());
    juce::MemoryBlock resultBytes;
    // Read while the connection is still up, so the later comparison also shows that disconnecting
    // did not change the result.
    ASSERT_TRUE (road.engine().getProcessedFile().loadFileAsData (resultBytes));
    int released = 0;
    road.strip->onResultReleased = [&] { ++released; };

    road.s.disconnect();
    // The engine learns of the lost connection through the message loop, so its state is waited
    // for before the strip is updated and checked.
    ASSERT_TRUE (pumpUntil ([&] { return road.engine().getState() == Offline::DISCONNECTED; }, 5000));
    pumpMessages (50);
    road.strip->updateUIState();
    EXPECT_TRUE (road.strip->holdsResult());
    EXPECT_EQ (enabledControls (*road.strip), "Cancel Save");

    const auto dir = road.scratch();
    ASSERT_TRUE (dir.createDirectory());
    chooser.script ({ dir.getChildFile ("late.wav") });
    click (*road.strip, T::save);
    pumpMessages (50);
    juce::MemoryBlock saved;
    ASSERT_TRUE (dir.getChildFile ("late.wav").loadFileAsData (saved));
    EXPECT_TRUE (saved == resultBytes);
    // Once saved without a connection, the result is let go, and the callback must report this
    // exactly once.
    EXPECT_EQ (released, 1);
    EXPECT_TRUE (boxes.boxes.empty());
}
