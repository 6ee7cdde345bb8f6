/*
 * Builds one watch row and keeps its status line current. The constructor fills the name and runs
 * a first silent update; each later updateStatus() call maps the unit's record to text and colour
 * through statusOf(), compares that text with the previous one to decide on the alert, then stores
 * it and repaints the label.
 */
#include "editor/watch/WatchItem.h"

#include "session/Equip.h"

namespace
{
constexpr const char* unavailableText = "Unavailable";
}

WatchItem::WatchItem (std::shared_ptr<Equip> u, juce::LookAndFeel* lf, juce::String name)
    : unit (std::move (u)), lookAndFeel (lf)
{
    jassert (unit != nullptr);
    for (auto* label : { &nameLabel, &statusLabel })
    {
        label->setFont (juce::Font (12.0f, juce::Font::plain));
        label->setColour (juce::Label::backgroundColourId, juce::Colour (labelBackground));
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    nameLabel.setText (name.isEmpty() ? unit->longName : name, juce::dontSendNotification);
    setInterceptsMouseClicks (false, false);
    updateStatus (false);
}

WatchItem::Status WatchItem::statusOf (const Equip& u)
{
    // Tested before the status is read, so an unknown model shows "Update Plugin" even while the
    // unit is in use elsewhere.
    if (u.unknownModel)
        return { "Update Plugin", juce::Colour (updateColour) };
    const auto s = u.getStatus();
    switch (s.inUse)
    {
        case Equip::useInRack:    return { "In Rack", juce::Colour (inRackColour) };
        case Equip::useElsewhere: return { unavailableText, juce::Colour (unavailableColour) };
        case Equip::useFree:      break;
        default:                  return { {}, juce::Colour (noColour) };
    }
    // Only useFree gets this far; the other cases have returned, the default one with blank text.
    if (s.state == Equip::stateFree)
        return { "Free", juce::Colour (freeColour) };
    if (s.state == Equip::stateReserved)
        return { "Reserved", juce::Colour (freeColour) };
    return { "Available", juce::Colour (availableColour) };
}

void WatchItem::updateStatus (bool alert)
{
    const auto status = statusOf (*unit);
    // Texts are compared, not states: "Unavailable" to "In Rack" sounds, "Free" to "Available"
    // does not. This must run before previousStatus is overwritten below.
    if (alert && previousStatus == unavailableText && status.text != unavailableText && lookAndFeel != nullptr)
        lookAndFeel->playAlertSound();
    previousStatus = status.text;

    statusLabel.setColour (juce::Label::textColourId, status.colour);
    statusLabel.setText (status.text, juce::dontSendNotification);
    statusLabel.repaint();
}

void WatchItem::resized()
{
    nameLabel.setBounds (0, 0, getWidth(), 15);
    statusLabel.setBounds (0, 15, getWidth(), 15);
}
