/*
 * Builds the settings dialog's controls from the stored user settings and writes each change back
 * as it is made. One Switch value indexes both the key and text table here and the array of
 * buttons, so building, clicking and storing a switch share one path. Address and port edits pass
 * through ServerTarget before they are stored, and the idle list stores the id of its chosen item.
 * OK calls the Session's updateSettings() and then ends the dialog.
 */
#include "editor/settings/Settings.h"

#include "Artwork.h"
#include "editor/settings/SettingsDialogTexts.h"
#include "log/TimestampLogger.h"
#include "session/Session.h"
#include "settings/ImageStore.h"
#include "settings/ServerTarget.h"
#include "ui/FileChooserRunner.h"

namespace
{
constexpr float fontHeight = 12.0f;

// A row is found by using the Switch value as the index. A new switch needs its row here, its enum
// value and its entry in the switches array at the same position; a mismatch would store one
// switch under another's key.
struct SwitchInfo
{
    const char* key;
    const char* text;
};

// In the order of Settings::Switch.
constexpr SwitchInfo switchInfo[] = {
    { "watchAudioAlert", " Play sound when watch equipment becomes available" },
    { "showTooltips", " Show Tool Tips" },
    { "setServerAddr", " Use custom server IP address" },
    { "logToFile", " Enable logging" },
    { "autoProcessAfterUpload", " Automatically process audio after uploading in offline" },
    { "enableIdleTimeout", " Auto-remove equip when idle longer than " },
};

// The caption is attached to the left of its field and follows the field's position and parent.
// That is why resized() places the fields alone and starts them 50 or 55 pixels in from the
// switches.
void setUpField (juce::Label& field, juce::Label& caption, const juce::String& captionText)
{
    field.setColour (juce::Label::textColourId, juce::Colours::black);
    field.setColour (juce::Label::textWhenEditingColourId, juce::Colours::black);
    field.setColour (juce::Label::backgroundColourId, juce::Colours::white);
    field.setColour (juce::Label::outlineColourId, juce::Colours::white);
    field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff555555));
    field.setJustificationType (juce::Justification::left);
    field.setFont (juce::Font (fontHeight));

    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (juce::Font (fontHeight));
    caption.setJustificationType (juce::Justification::right);
    caption.attachToComponent (&field, true);
}
} // namespace

// There is no range check: numSwitches lies one past the table and must not be passed. The same
// holds for textOf().
const char* Settings::keyOf (Switch which)
{
    return switchInfo[which].key;
}

const char* Settings::textOf (Switch which)
{
    return switchInfo[which].text;
}

// Switches and fields are filled without notification, so showing the stored values does not write
// them back. The idle list is the exception.
Settings::Settings (Session* s) : session (s)
{
    jassert (session != nullptr);

    // Any stored value other than "yes", an empty one included, leaves the switch off.
    const auto buildSwitch = [this] (Switch which) {
        auto& button = *switches[which];
        addAndMakeVisible (button);
        button.setButtonText (textOf (which));
        button.setToggleState (setting (keyOf (which)) == "yes", juce::dontSendNotification);
        button.addListener (this);
    };
    for (auto which : { watchAlert, tooltips, customServer, logging, autoProcess })
        buildSwitch (which);

    setUpField (logFileField, logFileCaption, "File: ");
    // This field is not made editable and has no listener; after construction its text changes
    // through chooseLogFile().
    logFileField.setText (setting ("logFileName"), juce::dontSendNotification);
    logFileField.setEnabled (setting ("logToFile") == "yes");
    addAndMakeVisible (logFileField);

    const bool custom = setting ("setServerAddr") == "yes";
    for (auto [field, caption, key, captionText] : { std::tuple (&addressField, &addressCaption, "serverAddr", "Address: "),
                                                     std::tuple (&portField, &portCaption, "serverPort", "Port: ") })
    {
        setUpField (*field, *caption, captionText);
        field->addListener (this);
        // The listener is already attached, so a notifying setText() would send the stored value
        // through labelTextChanged() and store it again.
        field->setText (setting (key), juce::dontSendNotification);
        // One click opens the editor. Losing the focus commits the text instead of discarding it,
        // so labelTextChanged() runs then too.
        field->setEditable (true, false, false);
        addAndMakeVisible (*field);
    }
    setCustomServerEnabled (custom);

    addAndMakeVisible (browseButton);
    browseButton.setButtonText ("...");
    browseButton.addListener (this);

    buildSwitch (idleTimeout);

    idleList.clear (juce::dontSendNotification);
    idleList.addSectionHeading ("Idle Timeout");
    for (int i = 1; i <= 6; ++i)
    {
        idleList.addSeparator();
        // The id is what gets stored, not the minutes: id 2 reads " 10 min" and id 6 reads " 30
        // min".
        idleList.addItem (juce::String::formatted ("%3d min", i * 5), i);
    }
    addAndMakeVisible (idleList);
    // A stored id the list does not hold would leave no choice and be written back as 0, which
    // fires the idle time-out at once wherever it is read unclamped: the default is chosen instead.
    // The asynchronous notification arrives after the callback is set, so the choice is stored.
    int stored = setting ("userTimeout").getIntValue();
    // The text comparison catches what getIntValue() lets through: "3 min" parses to 3 but is not
    // "3", so the default is taken, while " 4 " is trimmed and accepted.
    if (stored < 1 || stored > 6 || setting ("userTimeout").trim() != juce::String (stored))
        stored = defaultIdleChoice;
    idleList.setSelectedId (stored, juce::sendNotificationAsync);
    idleList.onChange = [this] { storeIdleChoice(); };

    addAndMakeVisible (okButton);
    okButton.setButtonText ("OK");
    okButton.addListener (this);

    background = ImageStore::fromMemory (Artwork::settings_background_png, Artwork::settings_background_pngSize);
    setSize (defaultWidth, defaultHeight);
}

Settings::~Settings()
{
    // The callback captures this, so it is dropped before the members are torn down.
    idleList.onChange = nullptr;
    for (auto* button : switches)
        button->removeListener (this);
    browseButton.removeListener (this);
    okButton.removeListener (this);
    addressField.removeListener (this);
    portField.removeListener (this);
}

// Goes through the value's text form, so a setting stored as a number, such as the idle choice,
// can be compared and parsed like one stored as text.
juce::String Settings::setting (const char* key) const
{
    return session->userSettings.getSetting (key).toString();
}

//==============================================================================
void Settings::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    g.setColour (juce::Colour (0x80ffffff));
    g.drawRect (getLocalBounds(), 2);
}

// Row positions are the running sum of the bands: the first row sits at 30, the second at 70, the
// OK button at 365 of the default 420. In a panel too low for that, the remaining rows collect at
// its bottom edge.
void Settings::resized()
{
    auto area = getLocalBounds();
    const int left = juce::jmin (25, area.getWidth());
    area.removeFromLeft (left);

    // Bands taken off the top, one before each row.
    constexpr int bands[] = { 30, 40, 40, 40, 40, 30, 30, 40, 25, 50 };
    int band = 0;
    // A call uses up one band, so the calls below must stay in screen order and must not outnumber
    // the ten bands; an eleventh would read past the array.
    const auto nextRow = [&] {
        area.removeFromTop (juce::jmin (bands[band++], area.getHeight()));
        return area.getY();
    };

    watchAlertSwitch.setBounds (left, nextRow(), 300, 30);
    tooltipsSwitch.setBounds (left, nextRow(), 300, 30);
    autoProcessSwitch.setBounds (left, nextRow(), 300, 30);
    idleTimeoutSwitch.setBounds (left, nextRow(), 250, 30);
    idleList.setBounds (idleTimeoutSwitch.getRight(), idleTimeoutSwitch.getY(), 80, 30);
    customServerSwitch.setBounds (left, nextRow(), 300, 20);
    addressField.setBounds (left + 55, nextRow(), 120, 20);
    portField.setBounds (left + 55, nextRow(), 120, 20);
    loggingSwitch.setBounds (left, nextRow(), 300, 20);
    logFileField.setBounds (left + 50, nextRow(), 225, 20);
    browseButton.setBounds (logFileField.getRight() + 10, logFileField.getY(), 25, 20);
    okButton.setBounds ((getWidth() - 100) / 2, nextRow(), 100, 20);
}

//==============================================================================
void Settings::buttonClicked (juce::Button* button)
{
    // The position in the array is the Switch value, so the loop index can be cast straight to it.
    for (int i = 0; i < numSwitches; ++i)
        if (button == switches[i])
        {
            storeSwitch ((Switch) i);
            return;
        }

    if (button == &browseButton)
        chooseLogFile();
    else if (button == &okButton && isInDialog())
    {
        // Reached only while shown in a dialog; elsewhere a press on OK neither applies nor closes
        // anything.
        session->updateSettings();
        closeDialog (0);
    }
}

// A toggle button changes its state before it tells its listeners, so the state read here is
// already the new one. Switching off the custom server or logging disables the fields that belong
// to it but keeps their stored values.
void Settings::storeSwitch (Switch which)
{
    const bool on = switches[which]->getToggleState();
    session->userSettings.setSetting (keyOf (which), on ? "yes" : "no");

    if (which == customServer)
        setCustomServerEnabled (on);
    else if (which == logging)
        logFileField.setEnabled (on);
}

void Settings::setCustomServerEnabled (bool enabled)
{
    for (auto* c : { (juce::Component*) &addressField, (juce::Component*) &addressCaption, (juce::Component*) &portField,
                     (juce::Component*) &portCaption })
        c->setEnabled (enabled);
}

// The chooser starts at the default log file even when another name is stored. An empty result
// leaves setting and field as they were; a chosen path is stored even while logging is switched
// off.
void Settings::chooseLogFile()
{
    FileChooserRunner::Chooser chooser;
    chooser.title = "Select File";
    chooser.mode = FileChooserRunner::Mode::saveFile;
    chooser.initialFile = TimestampLogger::getDefaultLogFile();
    chooser.nativeDialog = true;

    FileChooserRunner::choose (*this, chooser, [this] (const juce::Array<juce::File>& chosen) {
        if (chosen.isEmpty())
            return;
        const auto path = chosen.getFirst().getFullPathName();
        session->userSettings.setSetting ("logFileName", path);
        logFileField.setText (path, juce::dontSendNotification);
    });
}

void Settings::labelTextChanged (juce::Label* label)
{
    const bool address = label == &addressField;
    if (! address && label != &portField)
        return;

    const char* key = address ? "serverAddr" : "serverPort";
    const auto checked = address ? ServerTarget::checkAddress (label->getText()) : ServerTarget::checkPort (label->getText());
    // An empty result is the check's refusal, so an empty address or port cannot be stored from
    // here.
    if (checked.isEmpty())
    {
        juce::Logger::writeToLog (SettingsDialogText::settingRefused + juce::String (key));
        label->setText (setting (key), juce::dontSendNotification);
        return;
    }
    // Shows the checked form, which is also the stored one, so field and setting agree even where
    // the check changed the text.
    label->setText (checked, juce::dontSendNotification);
    session->userSettings.setSetting (key, checked);
}

// Also runs shortly after construction, through the list's asynchronous notification, so merely
// building the panel writes this setting. Id 3 stands for 15 minutes.
void Settings::storeIdleChoice()
{
    session->userSettings.setSetting ("userTimeout", idleList.getSelectedId());
}
