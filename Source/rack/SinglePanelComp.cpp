#include "rack/SinglePanelComp.h"

#include "Artwork.h"
#include "panels/frames/FilmStrip.h"
#include "rack/PlaceholderTitleComp.h"
#include "rack/SingleTitleComp.h"
#include "session/Equip.h"

SinglePanelComp::SinglePanelComp (int slot_, const PanelContext& context_, std::shared_ptr<Equip> unit, juce::XmlElement* entry)
    : PanelComp (slot_, context_), equip (std::move (unit))
{
    jassert (equip != nullptr); // a row without a unit record gets a PlaceholderPanelComp
    const bool mono = isMono();
    plate = mono ? FilmStrip::loadEmbedded (Artwork::strip_plate_mono_jpg, Artwork::strip_plate_mono_jpgSize)
                 : FilmStrip::loadEmbedded (Artwork::strip_plate_stereo_jpg, Artwork::strip_plate_stereo_jpgSize);

    if (equip != nullptr)
        loadThumbnail (equip->model);
    showMeters (mono ? MeterLayout::mono : MeterLayout::stereo);

    makerLabel.setText (equip != nullptr ? equip->manufacturer : juce::String(), juce::dontSendNotification);
    nameLabel.setText (equip != nullptr ? equip->longName : juce::String(), juce::dontSendNotification);

    // The title bar is built in its own order (panel, presets, recall, gain strips, texts); a
    // model this client has no panel for gets the title bar that keeps only the slot's controls.
    auto panel = std::shared_ptr<EquipComp> (TitleComp::createEquipComp (context, equip));
    if (panel != nullptr)
        titleComp = std::make_shared<SingleTitleComp> (slot, session, std::move (panel), entry);
    else
        titleComp = std::make_shared<PlaceholderTitleComp> (slot, session, getLeftEquipId(), getRightEquipId(), equip, nullptr);

    applyChainRule (equip.get());
}

SinglePanelComp::~SinglePanelComp()
{
    equip.reset();
}

bool SinglePanelComp::isMono() const noexcept
{
    return equip != nullptr && equip->numChannels == 1;
}

int SinglePanelComp::getLeftEquipId() const
{
    return equip != nullptr ? equip->id : 0;
}

int SinglePanelComp::getRightEquipId() const
{
    return isMono() ? noRightUnit : getLeftEquipId();
}

void SinglePanelComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (titleComp != nullptr)
        titleComp->appendToRackPreset (parent);
}
