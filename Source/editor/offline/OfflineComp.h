#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Offline;
class Session;

/** The offline strip along the window's bottom, from which the user drives the offline engine:
    Arm (capture the track during the host's next playback), Load (upload a wave file instead),
    Process, Cancel, Save (the processed result as a wave file), the output sample rate and
    Batch... (which shows the batch window and hands the strip's controls to it). It shows the
    engine's progress as a status text and draws the engine's waveform overview.

    The strip holds no run state: every enabled state and text follows from the engine's state
    and batch state (controlsFor), read again after every click and every engine message. The
    engine's counters are read as atomics, its waveform path is copied under its lock, the rack
    is read under the Session's rack lock.

    Saving writes through a temporary sibling of the target that is then renamed over it, asks
    before replacing an existing file, refuses a folder or the result file itself, and reports a
    failure in a warning box. An "offline error" from the engine is shown in a warning box
    outside a batch run (the batch list shows it during one).

    Ownership: owned by the plug-in window, which makes it while the server is connected; the
    Session and the batch window (shown and hidden here, not owned) outlive it. It listens to
    the Session's offline engine from construction to destruction. Message thread only. */
class OfflineComp : public juce::Component,
                    private juce::Timer,
                    private juce::ActionListener,
                    private juce::ComboBox::Listener,
                    private juce::Button::Listener,
                    public juce::TooltipClient
{
public:
    OfflineComp (Session* session, juce::Component* batchPanel); // [message]
    ~OfflineComp() override;                                     // [message]

    //==============================================================================
    /** What the controls show for one engine state and batch state. */
    struct Controls
    {
        bool arm = false, load = false, batch = false, process = false, cancel = false, save = false, rate = false;
        bool armOff = false;          // the Arm toggle is switched off (without notification) first
        std::optional<juce::String> status; // none: the status text is kept
        bool showBatch = false;       // the batch window is visible
    };

    /** The controls for the engine's state (Offline::State), its batchState, and, for
        DISCONNECTED, whether a processed result (a first result channel that has received a
        sample) is still held; for PROCESSED, whether that result came over from an earlier
        connection (it can be saved or cancelled, not processed again). [any] */
    static Controls controlsFor (int engineState, int batchState, bool resultHeld, bool resultCarried = false);

    /** The counters that the progress text is made of. */
    struct Progress
    {
        bool hasUpload = false;  // an upload channel exists; its first one's counts
        uint64_t sent = 0, total = 0, pushed = 0;
        bool hasResult = false;  // a result channel exists; its first one's count
        uint64_t received = 0, expected = 0;
    };

    /** The progress text for the state, or none when the text stays as it is. [any] */
    static std::optional<juce::String> progressText (int engineState, const Progress& progress);

    /** True when a track of `durationSeconds` (whole seconds count, plus 15) would not be done
        before the nearest of the reservation starts that lie after `nowMs` (ms since the epoch);
        starts in the past never count. [any] */
    static bool reservationOverlaps (double durationSeconds, int64_t nowMs, const std::vector<int64_t>& starts);

    // [message]
    /** Every control's enabled state, the status text and the batch window's visibility from
        the engine's state, then a repaint. */
    void updateUIState();

    /** True while the engine is disconnected and still holds a processed result to save. */
    bool holdsResult() const;

    /** Called (on a later turn of the message loop) once a result held after the connection
        was lost has been saved or cancelled: the window then lets the strip go. */
    std::function<void()> onResultReleased;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::String getTooltip() override;

private:
    void actionListenerCallback (const juce::String& message) override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* combo) override;
    void timerCallback() override;

    void process();
    void save();
    void load();
    /** The reservation starts of every unit in the rack, left and right. */
    std::vector<int64_t> rackReservationStarts() const;
    void writeResult (const juce::File& target);
    void showSaveFailure (const juce::File& target, const juce::String& reason);
    void releaseIfDisconnected();
    bool resultReceived() const;

    juce::Label statusLabel;
    juce::Label rateLabel;
    juce::ComboBox rateCombo;
    juce::TextButton armButton, processButton, cancelButton, saveButton, loadButton, batchButton;
    juce::Component* batchWindow;
    Offline* offline;
    Session* session;
    juce::Image titleImage, displayImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineComp)
};
