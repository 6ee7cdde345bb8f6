#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The status strip in the window's bottom right corner (120 x 150): the account's hourly cost
    and its credit balance while connected, the balance framed green above 20 credits, yellow
    above 5 and red otherwise (a balance that is not a number too), and "Add", which opens the
    web service's credits page through the URL opener. It refreshes itself every 500 ms and
    paints no background of its own.

    @code
    statusComp = std::make_unique<StatusComp> (session);
    addAndMakeVisible (*statusComp);
    statusComp->setBounds (getWidth() - 120, getHeight() - 135, 120, 150);
    @endcode

    Ownership: owned by the plug-in window; the Session is not owned and outlives it. Message
    thread only. The account values are read whole from the Session's atomics. */
class StatusComp : public juce::Component,
                   private juce::Timer,
                   private juce::Button::Listener
{
public:
    static constexpr int refreshIntervalMs = 500;

    /** Outline colours of the balance box. */
    static constexpr juce::uint32 plentyColour = 0xff90ee90, lowColour = 0xffffff00, outColour = 0xffff0000,
                                  idleColour = 0x80ffffff;

    explicit StatusComp (Session* session);  // [message]
    ~StatusComp() override;                  // [message]

    //==============================================================================
    // [message]
    void resized() override;

    /** Reads the account values and the connection and updates the two boxes. */
    void refresh();

    /** The outline colour the balance box gets for a balance while connected. */
    static juce::Colour balanceColour (float balance);

    const juce::Label& getBalanceBox() const noexcept { return balanceValue; }
    const juce::Label& getCostBox() const noexcept { return costValue; }
    juce::Button& getAddButton() noexcept { return addButton; }

private:
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    juce::Label balanceLabel, balanceValue, costLabel, costValue;
    juce::TextButton addButton;
    Session* session;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComp)
};
