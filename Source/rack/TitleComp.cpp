/*
 * Lays out and runs the bar that the title bars share. The constructor binds the selectors to the
 * slot and starts the tick; a subclass then sets the panel, if it has one, and calls
 * addGainStrips(). On a tick the status of the panel's unit goes to the preview bar and to the
 * countdown, which replaces the title while a limit is near. A move changes the slot first, then
 * re-binds the selectors and the gain strips in an order that keeps their values.
 */
#include "rack/TitleComp.h"

#include "Artwork.h"
#include "panels/PanelTexts.h"
#include "panels/frames/FilmStrip.h"
#include "rack/MonoMeterGainComp.h"
#include "rack/StereoMeterGainComp.h"
#include "params/PanelParams.h"
#include "session/Equip.h"
#include "session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const juce::Colour white (0xffffffff);
const juce::Colour grey (0xff808080);
const juce::Colour idleRed (0xffff7f7f);
const juce::Colour red (0xffff0000);
const juce::Colour accent (0xffe56728);

/** Whole seconds from now to the nearest of the times that lie after now, at most the limit. */
int64_t secondsToNext (const std::vector<int64_t>& times, int64_t now)
{
    // The limit is the result for an empty list or one with past times only. With now at 10000 and
    // times 9000 and 12500, the first is skipped and the second gives 2500 / 1000 = 2, as the
    // division drops the rest.
    int64_t best = TitleComp::noLimitSeconds;
    for (const auto t : times)
        if (t > now)
            best = std::min (best, (t - now) / 1000);
    return best;
}

juce::String countdownText (const char* format, int64_t seconds)
{
    // A balance below zero gives negative seconds; the line then reads 00:00.
    const auto s = (int) std::clamp<int64_t> (seconds, 0, TitleComp::noLimitSeconds);
    // The format must take two ints, minutes and then seconds: 125 gives 2 and 5.
    char text[96];
    std::snprintf (text, sizeof text, format, s / 60, s % 60);
    return text;
}

void setUpImageButton (juce::ImageButton& button, const void* data, int size)
{
    const auto image = FilmStrip::loadEmbedded (data, size);
    // One image serves the normal, hover and pressed states, told apart by opacity and tint. It is
    // scaled to the button with its proportions kept, and the alpha threshold of 0 lets
    // transparent parts take clicks too.
    button.setImages (false, true, true,
                      image, 0.7f, juce::Colour (0xffd3d3d3),
                      image, 1.0f, juce::Colour (0xfffaf0e6),
                      image, 0.5f, juce::Colour (0xfffaf0e6),
                      0.0f);
}
} // namespace

TitleComp::TitleComp (int slot_, Session* session_)
    : session (session_), slot (slot_)
{
    titleLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0x00000000));
    titleLabel.setColour (juce::Label::textColourId, white);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    linkLabel.setText (PanelText::linkCaption, juce::dontSendNotification);
    linkLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    linkLabel.setJustificationType (juce::Justification::left);
    // An attached label follows its selector's position and visibility, so resized() places no
    // captions and hiding a selector hides its caption.
    linkLabel.attachToComponent (&linkSelector, true);

    msLabel.setText (PanelText::midSideCaption, juce::dontSendNotification);
    msLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    msLabel.setJustificationType (juce::Justification::left);
    msLabel.attachToComponent (&msSelector, true);

    timeLabel.setText (PanelText::timeLeftPlaceholder, juce::dontSendNotification);
    timeLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    timeLabel.setJustificationType (juce::Justification::left);
    addAndMakeVisible (timeLabel);

    for (auto* label : { &conversionLabel, &formatLabel })
    {
        label->setFont (juce::Font (14.0f, juce::Font::italic));
        label->setColour (juce::Label::textColourId, grey);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }

    addAndMakeVisible (presetSelector);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (deleteButton);
    setUpImageButton (saveButton, Artwork::save_button_png, Artwork::save_button_pngSize);
    setUpImageButton (deleteButton, Artwork::delete_button_png, Artwork::delete_button_pngSize);

    presetNameLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    presetNameLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (0xff000000));
    presetNameLabel.setColour (juce::Label::backgroundColourId, white);
    presetNameLabel.setColour (juce::Label::outlineColourId, white);
    presetNameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff555555));
    presetNameLabel.setJustificationType (juce::Justification::left);
    presetNameLabel.setEditable (true, false, false);
    addChildComponent (presetNameLabel);

    previewBar.setTextToDisplay (PanelText::previewCaption);
    previewBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff000000));
    previewBar.setColour (juce::ProgressBar::foregroundColourId, accent);
    addChildComponent (previewBar);

    // Item ids run up from linkNone, and SingleTitleComp passes the selected id straight to
    // setLink() as the mode, so the order of the texts must match EquipComp's link constants.
    for (int i = 0; i < (int) std::size (PanelText::linkItems); ++i)
        linkSelector.addItem (PanelText::linkItems[i], EquipComp::linkNone + i);
    addChildComponent (linkSelector);
    linkSelector.addListener (this);

    for (int i = 0; i < (int) std::size (PanelText::midSideItems); ++i)
        msSelector.addItem (PanelText::midSideItems[i], msDisabled + i);
    addChildComponent (msSelector);

    bindSelectors();

    presetSelector.setTextWhenNothingSelected (PanelText::presetsPrompt);
    presetSelector.addListener (this);
    saveButton.addListener (this);
    deleteButton.addListener (this);
    presetNameLabel.addListener (this);

    startTimer (tickIntervalMs);
    // The callback starts the running timer anew, which resets its interval and so brings this
    // tick into step with the beat.
    beat.join ([this] { startTimer (tickIntervalMs); });
}

void TitleComp::stopTicking()
{
    // Leaving the beat comes first, because its callback could otherwise start the timer again
    // after stopTimer().
    beat.leave();
    stopTimer();
}

TitleComp::~TitleComp()
{
    stopTimer();
    linkSelector.removeListener (this);
    panel.reset();
    rightGainMeter.reset();
    leftGainMeter.reset();
}

void TitleComp::bindSelectors()
{
    // A first binding adopts the slot's values, so a new title bar leaves the slot as it was;
    // a re-binding carries the old slot's values to the new one.
    auto* tree = session != nullptr ? session->getParameterStore() : nullptr;
    // The table is indexed only with a slot inside it; any other slot, -1 for example, gets empty
    // ids.
    const bool hasSlot = slot >= 0 && slot < (int) PanelParams::audioParamIds.size();
    const auto ids = hasSlot ? PanelParams::audioParamIds[(size_t) slot] : PanelParams::AudioParamIds {};
    linkSelector.makeAttachment (tree, ids.link, false);
    msSelector.makeAttachment (tree, ids.ms, false);
}

void TitleComp::move (int delta)
{
    // The new slot must be set before bindSelectors(), which looks up the parameter ids by it.
    slot += delta;
    bindSelectors();

    // The gain strips show two neighbouring slots, and a re-binding writes the old slot's values
    // into the new one: the strip ahead in the direction of the move goes first, so that it has
    // carried its slot on before the other one overwrites that slot. Up the rack the right one
    // leads, down the rack the left one; either way both slots' gains travel with the strip.
    auto* first = delta > 0 ? rightGainMeter.get() : leftGainMeter.get();
    auto* second = delta > 0 ? leftGainMeter.get() : rightGainMeter.get();
    // For a bar on slots 2 and 3 moved by +1, the right strip takes 3 to 4, then the left one
    // takes 2 to 3. The other way round, slot 3 would hold the value of 2 before the right strip
    // had carried its own on.
    for (auto* strip : { first, second })
        if (strip != nullptr)
            strip->move (delta);
}

void TitleComp::setClock (Clock newClock)
{
    clock = std::move (newClock);
}

int64_t TitleComp::nowMs() const
{
    // An empty clock means the system time, so setting an empty one undoes an earlier replacement.
    return clock ? clock() : (int64_t) juce::Time::currentTimeMillis();
}

void TitleComp::keepBarInFront()
{
    // The children are collected first because toFront() reorders the list being walked. Raising
    // them from back to front keeps their order among themselves, and false leaves the keyboard
    // focus alone.
    juce::Array<juce::Component*> own;
    for (auto* child : getChildren())
        if (dynamic_cast<EquipComp*> (child) == nullptr)
            own.add (child);
    for (auto* child : own)
        child->toFront (false);
}

//==============================================================================
void TitleComp::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    titleLabel.setSize (200, 30);
    titleLabel.setCentrePosition (w / 2, 23);
    timeLabel.setSize (280, 25);
    // Same centre as the title: showCountdown() shows just one of the two at a time.
    timeLabel.setCentrePosition (w / 2, 23);
    linkSelector.setSize (90, 20);
    linkSelector.setCentrePosition (260, 23);
    msSelector.setSize (90, 20);
    msSelector.setCentrePosition (430, 23);
    presetSelector.setSize (230, 22);
    presetSelector.setCentrePosition (w - 315, 23);
    presetNameLabel.setBounds (presetSelector.getBounds());
    saveButton.setBounds (w - 190, 6, 18, 30);
    deleteButton.setBounds (w - 168, 6, 18, 30);
    previewBar.setSize (81, 20);
    previewBar.setCentrePosition (w - 310, h - 20);
    conversionLabel.setSize (220, 20);
    conversionLabel.setCentrePosition (260, h - 20);
    formatLabel.setSize (220, 20);
    formatLabel.setCentrePosition (w - 200, h - 20);

    // Both gain strips are null until addGainStrips() has run, and a layout before that skips
    // them.
    if (leftGainMeter != nullptr)
        leftGainMeter->setBounds (4, 7, 129, 309);
    if (rightGainMeter != nullptr)
        rightGainMeter->setBounds (1099, 7, 129, 309);
}

//==============================================================================
void TitleComp::timerCallback()
{
    if (panel == nullptr)
        return;

    const auto& unit = panel->getEquip();
    const auto status = unit != nullptr ? unit->getStatus() : Equip::Status {};
    showPreview (status.preview);
    showCountdown (status);
}

void TitleComp::showPreview (int counter)
{
    if (counter > 0)
    {
        // The counter becomes a fraction of previewFull, half of it giving 0.5, and a larger
        // counter is capped at 1.
        previewProgress = std::min (1.0, (double) ((float) counter / (float) previewFull));
        previewBar.setTextToDisplay (PanelText::previewCaption);
        previewBar.setVisible (true);
    }
    else
    {
        previewProgress = 0.0;
        previewBar.setVisible (false);
    }
}

void TitleComp::showCountdown (const Equip::Status& status)
{
    int64_t creditSeconds = noLimitSeconds;
    const float cost = session != nullptr ? session->getCreditCostPerHour() : 0.0f;
    // A cost above zero also proves that there is a session, since without one the cost is 0, and
    // it rules out a division by zero. A balance of 2 at a cost of 60 an hour leaves 2 / 60 * 3600
    // = 120 seconds.
    if (cost > 0.0f)
    {
        // Single precision, as the balance and cost arrive; a value that is not a number (a bad
        // status reply) sets no limit, and the clamp keeps the conversion defined.
        const float seconds = session->getCreditBalance() / cost * 3600.0f;
        if (std::isfinite (seconds))
            creditSeconds = (int64_t) std::clamp (seconds, -(float) noLimitSeconds, (float) noLimitSeconds);
    }

    // Starts and ends are searched apart because each has its own text. During a reservation its
    // start lies in the past and is skipped, while its end still counts.
    std::vector<int64_t> starts, ends;
    for (const auto& [start, end] : status.reservations)
    {
        starts.push_back (start);
        ends.push_back (end);
    }
    const int64_t startSeconds = secondsToNext (starts, nowMs());
    const int64_t endSeconds = secondsToNext (ends, nowMs());

    // A free unit counts the fixed idle time-out, a priced one the user's.
    int64_t idleSeconds = noLimitSeconds;
    if (session != nullptr)
    {
        const bool free = status.minPerCredit == 0.0f;
        const int timerId = free ? Session::idleTimer : Session::userIdleTimer;
        if (session->isTimerRunning (timerId))
        {
            const auto deadline = free ? session->getIdleDeadlineMs() : session->getUserIdleDeadlineMs();
            // Past the deadline this turns negative, which still meets the limit of 179 below and
            // is shown as 00:00.
            idleSeconds = (deadline - nowMs()) / 1000;
        }
    }

    // The first match wins, so the order is the priority: a reservation starting in 500 seconds
    // hides an idle time-out due in 100. The limits lie one second below ten, three and five
    // minutes, so a countdown opens at 9:59, 2:59 or 4:59.
    const char* format = nullptr;
    juce::Colour colour;
    int64_t seconds = 0;
    if (startSeconds <= 599)
        format = PanelText::upcomingReservation, colour = white, seconds = startSeconds;
    else if (endSeconds <= 599)
        format = PanelText::reservationEnds, colour = white, seconds = endSeconds;
    else if (idleSeconds <= 179)
        format = PanelText::noActivity, colour = idleRed, seconds = idleSeconds;
    else if (creditSeconds <= 299)
        format = PanelText::lowCredits, colour = red, seconds = creditSeconds;

    if (format == nullptr)
    {
        titleLabel.setVisible (true);
        timeLabel.setVisible (false);
        timeLabel.setText ({}, juce::dontSendNotification);
        return;
    }

    timeLabel.setColour (juce::Label::textColourId, colour);
    titleLabel.setVisible (false);
    timeLabel.setVisible (true);
    timeLabel.setText (countdownText (format, seconds), juce::dontSendNotification);
}

void TitleComp::labelTextChanged (juce::Label*)
{
}

void TitleComp::addGainStrips (bool mono, const Equip* unit)
{
    // The right strip belongs to the next slot: a bar on slot 2 covers slots 2 and 3. A mono bar
    // leaves the mid/side selector hidden, as the constructor added it.
    if (mono)
    {
        leftGainMeter = std::make_unique<MonoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<MonoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatMono, juce::dontSendNotification);
    }
    else
    {
        leftGainMeter = std::make_unique<StereoMeterGainComp> (slot, session);
        rightGainMeter = std::make_unique<StereoMeterGainComp> (slot + 1, session);
        formatLabel.setText (PanelText::formatStereo, juce::dontSendNotification);
        // Without a record the category is unknown, and the selector is shown.
        msSelector.setVisible (unit == nullptr || unit->category != PanelText::chainCategory);
    }
    conversionLabel.setText (PanelText::conversionCaption + (unit != nullptr ? unit->converter : juce::String()),
                             juce::dontSendNotification);
    addAndMakeVisible (*leftGainMeter);
    addAndMakeVisible (*rightGainMeter);
}
