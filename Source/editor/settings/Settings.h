#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DialogContent.h"

class Session;

/** The content of the settings dialog (400 x 420): the switches for the watch-list alert,
    tooltips, automatic processing after an offline upload and the idle time-out with its list
    of 5 to 30 minutes, the custom audio-server switch with its address and port fields, and
    logging with its file. Every switch and field writes its setting into the user settings and
    saves them at once; "OK" then has the Session apply the logging settings (which broadcasts
    "settings updated") and ends the dialog. Closing the dialog any other way keeps what was
    stored but applies nothing.

    The custom address and port are checked before they are stored (ServerTarget); an edit that
    fails shows the stored value again and is logged by the name of its setting.

    It reads the settings only when built: shown again, it shows its controls as they were left.

    @code
    DialogRunner::launch (*this, { "Settings", &settings, 400, 420 }, [] (DialogRunner::Outcome) {});
    @endcode

    Ownership: owned by the top panel; the dialog that shows it does not own it. The Session is
    not owned and outlives it. Message thread only. */
class Settings : public juce::Component,
                 public DialogContent,
                 private juce::Button::Listener,
                 private juce::Label::Listener
{
public:
    static constexpr int defaultWidth = 400, defaultHeight = 420;

    /** The idle-time choice a stored id outside 1 to 6 is replaced by (15 minutes). */
    static constexpr int defaultIdleChoice = 3;

    /** The switches, in the order they are built. */
    enum Switch
    {
        watchAlert,
        tooltips,
        customServer,
        logging,
        autoProcess,
        idleTimeout,
        numSwitches
    };

    explicit Settings (Session* session);  // [message]
    ~Settings() override;                  // [message]

    //==============================================================================
    // [message]
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The settings key and the text of each switch. */
    static const char* keyOf (Switch which);
    static const char* textOf (Switch which);

    juce::ToggleButton& getSwitch (Switch which) noexcept { return *switches[which]; }
    juce::ComboBox& getIdleList() noexcept { return idleList; }
    juce::Label& getLogFileField() noexcept { return logFileField; }
    juce::Label& getLogFileCaption() noexcept { return logFileCaption; }
    juce::Label& getAddressField() noexcept { return addressField; }
    juce::Label& getAddressCaption() noexcept { return addressCaption; }
    juce::Label& getPortField() noexcept { return portField; }
    juce::Label& getPortCaption() noexcept { return portCaption; }
    juce::Button& getBrowseButton() noexcept { return browseButton; }
    juce::Button& getOkButton() noexcept { return okButton; }

private:
    void buttonClicked (juce::Button* button) override;
    void labelTextChanged (juce::Label* label) override;

    void storeSwitch (Switch which);
    void setCustomServerEnabled (bool enabled);
    void chooseLogFile();
    void storeIdleChoice();
    juce::String setting (const char* key) const;

    Session* session;
    juce::ToggleButton watchAlertSwitch, tooltipsSwitch, customServerSwitch, loggingSwitch, idleTimeoutSwitch;
    juce::ComboBox idleList;
    juce::ToggleButton autoProcessSwitch;
    juce::TextButton browseButton;
    juce::Label logFileField, logFileCaption;
    juce::Label addressField, addressCaption, portField, portCaption;
    juce::TextButton okButton;
    juce::Image background;

    juce::ToggleButton* const switches[numSwitches] = { &watchAlertSwitch, &tooltipsSwitch,   &customServerSwitch,
                                                        &loggingSwitch,    &autoProcessSwitch, &idleTimeoutSwitch };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
