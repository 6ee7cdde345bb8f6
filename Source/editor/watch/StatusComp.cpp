/*
 * Keeps two value boxes up to date by polling the Session on a timer instead of listening to it.
 * Each tick runs refresh(), which reads the connection, the balance and the hourly cost afresh and
 * rewrites both boxes, so no account value is cached between ticks. A null Session is shown like a
 * disconnected one: empty boxes with the idle outline.
 */
#include "editor/watch/StatusComp.h"

#include "session/Session.h"
#include "ui/UiTexts.h"
#include "ui/UrlOpener.h"

namespace
{
constexpr float fontHeight = 12.0f;

void setUpValueBox (juce::Label& value, juce::Label& caption, const juce::String& captionText)
{
    value.setBorderSize (juce::BorderSize<int> (2));
    value.setJustificationType (juce::Justification::horizontallyCentred);
    value.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    value.setColour (juce::Label::outlineColourId, juce::Colour (StatusComp::idleColour));
    value.setFont (juce::Font (fontHeight));

    caption.setText (captionText, juce::dontSendNotification);
    caption.setFont (juce::Font (fontHeight));
    caption.setJustificationType (juce::Justification::left);
    // The attached caption follows its value box and sits above it (false means not to the left),
    // so resized() places only the value boxes and leaves room over each.
    caption.attachToComponent (&value, false);
}
} // namespace

StatusComp::StatusComp (Session* s)
{
    setUpValueBox (balanceValue, balanceLabel, "Balance: ");
    addAndMakeVisible (balanceValue);
    setUpValueBox (costValue, costLabel, "Cost: ");
    addAndMakeVisible (costValue);

    addButton.addListener (this);
    addButton.setButtonText ("Add");
    addAndMakeVisible (addButton);

    session = s;
    // The first refresh comes one interval later; until then both boxes are empty.
    startTimer (refreshIntervalMs);
}

StatusComp::~StatusComp()
{
    addButton.removeListener (this);
}

void StatusComp::resized()
{
    costValue.setBounds (10, 25, 90, 20);
    balanceValue.setBounds (10, 70, 90, 20);
    addButton.setBounds (27, 105, 60, 20);
}

// The limits are exclusive: 20.01 gives plentyColour, exactly 20 gives lowColour and exactly 5
// gives outColour.
juce::Colour StatusComp::balanceColour (float balance)
{
    // Written so that a balance that is not a number falls through to red.
    if (balance > 20.0f)
        return juce::Colour (plentyColour);
    if (balance > 5.0f)
        return juce::Colour (lowColour);
    return juce::Colour (outColour);
}

void StatusComp::refresh()
{
    const float balance = session != nullptr ? session->getCreditBalance() : 0.0f;
    const bool connected = session != nullptr && session->isConnected();

    balanceValue.setColour (juce::Label::outlineColourId, connected ? balanceColour (balance) : juce::Colour (idleColour));
    // connected can be true only with a non-null session, so this branch may dereference it.
    if (connected)
    {
        balanceValue.setText (juce::String (balance, 2) + " cr", juce::dontSendNotification);
        costValue.setText (juce::String (session->getCreditCostPerHour(), 2) + " cr/hr", juce::dontSendNotification);
    }
    else
    {
        balanceValue.setText ({}, juce::dontSendNotification);
        costValue.setText ({}, juce::dontSendNotification);
    }
}

void StatusComp::buttonClicked (juce::Button* button)
{
    // The address comes from the opener's own table, never from the server or the settings.
    if (button == &addButton)
        UrlOpener::open (UiTexts::creditsLink);
}

void StatusComp::timerCallback()
{
    refresh();
}
