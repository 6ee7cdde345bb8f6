/*
 * Works out from equipment records what a menu entry says beside its name, in which colour, and
 * whether it can be chosen. The public constructors run unitStatus or groupStatus first and hand
 * the result to the private one, which stores it and enables or disables the component. The labels
 * come later: makeLabels builds them from the stored name and status when resized or a label
 * getter calls it.
 */
#include "editor/MenuItem.h"

#include "editor/MenuTexts.h"

namespace
{
const juce::Colour updateColour (0xffe56728);
const juce::Colour white (0xffffffff);
const juce::Colour lightGreen (0xff90ee90);

// Minutes per credit become credits per hour: 2.5 gives 60 / 2.5 = 24. Zero gives 0 instead of an
// infinite price.
double hourlyPrice (float minPerCredit)
{
    return minPerCredit != 0.0f ? 60.0 / (double) minPerCredit : 0.0;
}

/** The fixed statuses, made once: a menu of a thousand items would otherwise make a text of
    each for every item. */
struct FixedTexts
{
    const juce::String updatePlugin { MenuTexts::updatePlugin }, unavailable { MenuTexts::unavailable },
        inRack { MenuTexts::inRack }, free { MenuTexts::free }, reserved { MenuTexts::reserved };
};

const FixedTexts& texts()
{
    static const FixedTexts t;
    return t;
}

void setUpLabel (juce::Label& label, juce::Justification justification)
{
    label.setJustificationType (justification);
    label.setFont (juce::Font (12.0f));
    // Clicks pass through to the MenuItem; a label that took them would keep mouseDown from seeing
    // a press on the text.
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

MenuItem::MenuItem (const juce::String& name, std::shared_ptr<Equip> unit)
    : MenuItem (name, unitStatus (unit.get()))
{
}

MenuItem::MenuItem (const juce::String& name, const std::vector<std::shared_ptr<Equip>>& units)
    : MenuItem (name, groupStatus (units))
{
}

// The false stops the menu from triggering the item by itself, so mouseDown has to. The body reads
// the member because statusToShow has been moved from.
MenuItem::MenuItem (const juce::String& nameToShow, Status statusToShow)
    : juce::PopupMenu::CustomComponent (false), name (nameToShow), status (std::move (statusToShow))
{
    setEnabled (status.choosable);
}

void MenuItem::makeLabels() const
{
    // One pointer stands for both labels, as they are made together.
    if (nameLabel != nullptr)
        return;

    auto& self = const_cast<MenuItem&> (*this);
    nameLabel = std::make_unique<juce::Label>();
    setUpLabel (*nameLabel, juce::Justification::centredLeft);
    nameLabel->setText (name, juce::dontSendNotification);
    statusLabel = std::make_unique<juce::Label>();
    setUpLabel (*statusLabel, juce::Justification::centredRight);
    statusLabel->setText (status.text, juce::dontSendNotification);
    if (status.colour.has_value())
        statusLabel->setColour (juce::Label::textColourId, *status.colour);

    self.addAndMakeVisible (*nameLabel);
    self.addAndMakeVisible (*statusLabel);
    // Placed here too, since a getter can make the labels without a resized call. 200, a gap of 20
    // and 80 fill the width of 300.
    nameLabel->setBounds (0, 0, 200, height);
    statusLabel->setBounds (220, 0, 80, height);
}

const juce::Label& MenuItem::getNameLabel() const
{
    makeLabels();
    return *nameLabel;
}

const juce::Label& MenuItem::getStatusLabel() const
{
    makeLabels();
    return *statusLabel;
}

MenuItem::Status MenuItem::unitStatus (const Equip* unit)
{
    if (unit == nullptr)
        return { texts().unavailable, white, false };
    if (unit->unknownModel)
        return { texts().updatePlugin, updateColour, false };
    if (! unit->available)
        return { texts().unavailable, white, false };

    const auto s = unit->getStatus();
    if (s.inUse == Equip::useInRack)
        return { texts().inRack, lightGreen, false };
    if (s.inUse == Equip::useElsewhere)
        return { texts().unavailable, white, false };
    // A use value other than the three known ones leaves the status blank but the unit choosable.
    if (s.inUse != Equip::useFree)
        return { {}, std::nullopt, true };
    if (s.state == Equip::stateFree)
        return { texts().free, lightGreen, true };
    if (s.state == Equip::stateReserved)
        return { texts().reserved, lightGreen, true };
    return { priceText (hourlyPrice (s.minPerCredit)), white, true };
}

MenuItem::Status MenuItem::groupStatus (const std::vector<std::shared_ptr<Equip>>& units)
{
    // Without this, allFree and allStateFree would keep their initial true and an empty group
    // would read "Free".
    if (units.empty())
        return { {}, std::nullopt, true };

    // A pass of its own, so that an unknown model anywhere wins over a missing unit earlier in the
    // list. The next pass returns on an empty pointer, which lets the third use each unit
    // untested.
    for (const auto& u : units)
        if (u != nullptr && u->unknownModel)
            return { texts().updatePlugin, updateColour, false };
    for (const auto& u : units)
        if (u == nullptr || ! u->available)
            return { texts().unavailable, white, false };

    bool allFree = true, allStateFree = true, someReserved = false, someInRack = false, someElsewhere = false;
    double price = 0.0;
    for (const auto& u : units)
    {
        const auto s = u->getStatus(); // one copy per unit: every rule below reads the same values
        allFree = allFree && s.inUse == Equip::useFree;
        allStateFree = allStateFree && s.state == Equip::stateFree;
        someReserved = someReserved || s.state == Equip::stateReserved;
        someInRack = someInRack || s.inUse == Equip::useInRack;
        someElsewhere = someElsewhere || s.inUse == Equip::useElsewhere;
        price += hourlyPrice (s.minPerCredit);
    }

    if (allFree && allStateFree)
        return { texts().free, lightGreen, true };
    if (allFree && someReserved)
        return { texts().reserved, lightGreen, true };
    // Unlike a single unit, a group with a member in the rack stays choosable. The price is the
    // sum over all members: 4 and 5 minutes per credit give 15 + 12, shown as "27.00 cr/hr".
    if (allFree || someInRack)
        return { priceText (price), white, true };
    if (someElsewhere)
        return { texts().unavailable, white, false };
    return { {}, std::nullopt, true };
}

juce::String MenuItem::priceText (double creditsPerHour)
{
    return juce::String (creditsPerHour, 2) + MenuTexts::priceEnding;
}

void MenuItem::mouseDown (const juce::MouseEvent&)
{
    if (isEnabled())
        triggerMenuItem();
}

void MenuItem::paint (juce::Graphics& g)
{
    if (isItemHighlighted() && isEnabled())
        g.fillAll (juce::Colour (0xff000000));
}

void MenuItem::resized()
{
    makeLabels();
    nameLabel->setBounds (0, 0, 200, height);
    statusLabel->setBounds (220, 0, 80, height);
}

void MenuItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    idealWidth = width;
    idealHeight = height;
}
