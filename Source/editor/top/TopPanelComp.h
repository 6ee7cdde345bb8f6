#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/settings/Settings.h"
#include "editor/top/BufferGraph.h"

class Session;

/** The strip across the top of the plug-in window through which the user signs in and
    connects: the e-mail and password fields, the audio server ("Rack: "), the buffering delay
    and the transmit format, Connect/Disconnect, the buffer graph, "Pref..." (the settings
    dialog), "Clear", "Reset", the logo and the version.

    It listens to the Session's broadcasts: failures become warning boxes, the connect button
    and the server choice follow the connection, and while connected (and no offline capture or
    processing runs) a 150 ms timer feeds the graph with how full the return buffer and the
    server's queue are, as fractions of the buffering delay.

    The stored password fills the empty password field once the Session's lookup of it ends; a
    Connect pressed before that, with the field empty, waits for it (the button greyed) and then
    goes on as if pressed again. The password typed here lives only in the Session's memory until Connect passes its checks;
    then it is remembered through the user settings (the system's secret store). Neither the
    password nor any part of it is ever logged.

    Ownership: a member of the plug-in window, built with the Session (which outlives it); owns
    the settings dialog's content. Message thread only. */
class TopPanelComp : public juce::Component,
                     public juce::Timer,
                     public juce::ActionListener,
                     public juce::Button::Listener,
                     public juce::ComboBox::Listener,
                     public juce::TextEditor::Listener,
                     private juce::ChangeListener
{
public:
    static constexpr int feedIntervalMs = 150;

    explicit TopPanelComp (Session* session); // [message]
    ~TopPanelComp() override;

    //==============================================================================
    // [message]
    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    /** The e-mail field keeps its text in the Session at once and writes it to the user
        settings once, emailSaveDelayMs after the typing stops, or when the field loses the
        focus, Connect is pressed or the strip goes, whichever comes first. */
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    static constexpr int emailSaveDelayMs = 1000;

    /** True while a typed e-mail address waits to be written. */
    bool isEmailSavePending() const { return emailSave.isTimerRunning(); }

    /** The Session's broadcasts. */
    void actionListenerCallback (const juce::String& message) override;

    /** Runs a notice that does not come from the Session (the editor's two rack-preset recall
        notices) through the same handling as the broadcasts. */
    void handleNotice (const juce::String& message);

    /** One pair of values for the graph: the return buffer's and the server queue's fill as
        fractions of the buffering delay. */
    void timerCallback() override;

    /** A level in milliseconds as a fraction of the delay, clamped to 0 ... 1; a value that is
        not a number gives 0. [any] */
    static float toFraction (double levelMs, double delayMs) noexcept;

    //==============================================================================
    // The children, in their order; read by tests.
    Session* const session;
    juce::TextButton connectButton;
    juce::Image logo;
    juce::TextEditor emailEditor;
    juce::Label emailLabel;
    juce::TextEditor passwordEditor;
    juce::Label passwordLabel;
    juce::Label serverLabel;
    juce::ComboBox serverCombo;
    juce::Label bufferLabel;
    juce::ComboBox bufferCombo;
    juce::Label formatLabel;
    juce::ComboBox formatCombo;
    BufferGraph bufferGraph;
    juce::TextButton clearButton;
    juce::TextButton resetButton;
    juce::Label versionLabel;
    juce::TextButton prefButton;
    Settings settings;

private:
    /** Runs a callback once, some time after it was last asked for. */
    struct DeferredCall : juce::Timer
    {
        std::function<void()> call;
        void timerCallback() override
        {
            stopTimer();
            call();
        }
    };
    /** The end of the Session's lookup of the stored password. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    DeferredCall emailSave;
    juce::String typedEmail;
    bool connectAwaitsPassword = false; // Connect was pressed before the stored password arrived

    void saveEmailNow();
    void connectPressed();
    void showBox (const char* text);
    void connectFailed (const char* text);
    void clearUnderflow();
    void stopFeed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopPanelComp)
};
