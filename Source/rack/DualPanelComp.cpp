/*
 * Fills the strip that PanelComp lays out, paints and polls with the data of a stereo pair. Both
 * unit panels are built first, because the choice of title bar depends on having both: one missing
 * panel is enough for the placeholder. From then on the title bar does the pair's work, and saving
 * a preset is passed straight to it.
 */
#include "rack/DualPanelComp.h"

#include "Artwork.h"
#include "panels/PanelTexts.h"
#include "panels/frames/FilmStrip.h"
#include "rack/DualTitleComp.h"
#include "rack/PlaceholderTitleComp.h"
#include "session/Equip.h"

DualPanelComp::DualPanelComp (int slot_, const PanelContext& context_, std::shared_ptr<Equip> left, std::shared_ptr<Equip> right,
                              juce::XmlElement* entry)
    : PanelComp (slot_, context_), leftEquip (std::move (left)), rightEquip (std::move (right))
{
    // Debug builds stop here on a null unit; release builds go on, so the later uses of the units
    // test for null.
    jassert (leftEquip != nullptr && rightEquip != nullptr);
    plate = FilmStrip::loadEmbedded (Artwork::strip_plate_stereo_jpg, Artwork::strip_plate_stereo_jpgSize);

    const auto name = leftEquip != nullptr ? leftEquip->longName : juce::String();
    makerLabel.setText (leftEquip != nullptr ? leftEquip->manufacturer : juce::String(), juce::dontSendNotification);
    nameLabel.setText (name.upToFirstOccurrenceOf (PanelText::unitNumberStart, false, false), juce::dontSendNotification);
    showMeters (MeterLayout::pair);

    // Both panels first, then the title bar in its own order; without a panel for either unit
    // the title bar keeps only the slot's controls.
    auto leftPanel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, leftEquip));
    auto rightPanel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, rightEquip));
    if (leftPanel != nullptr && rightPanel != nullptr)
        titleComp = std::make_shared<DualTitleComp> (slot, session, std::move (leftPanel), std::move (rightPanel), entry);
    else
        titleComp = std::make_shared<PlaceholderTitleComp> (slot, session, getLeftEquipId(), getRightEquipId(), leftEquip, rightEquip);

    // Only the left unit decides whether Mix and In/Out are disabled; the base constructor has
    // already bound both controls by now.
    applyChainRule (leftEquip.get());
    if (leftEquip != nullptr)
        loadThumbnail (leftEquip->model);
}

DualPanelComp::~DualPanelComp()
{
    rightEquip.reset();
    leftEquip.reset();
}

int DualPanelComp::getLeftEquipId() const
{
    // 0 stands for no unit.
    return leftEquip != nullptr ? leftEquip->id : 0;
}

int DualPanelComp::getRightEquipId() const
{
    return rightEquip != nullptr ? rightEquip->id : 0;
}

void DualPanelComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (titleComp != nullptr)
        titleComp->appendToRackPreset (parent);
}
