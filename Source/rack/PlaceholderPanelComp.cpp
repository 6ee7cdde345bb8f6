/*
 * Builds a strip from a row's two ids and, if there is one, the unit record. The mono and pair
 * flags are worked out once, by PlaceholderTitleComp's static tests, and decide plate, meters and
 * name; the title bar gets the same ids and later writes the preset entry.
 */
#include "rack/PlaceholderPanelComp.h"

#include "Artwork.h"
#include "panels/PanelTexts.h"
#include "panels/frames/FilmStrip.h"
#include "rack/PlaceholderTitleComp.h"
#include "session/Equip.h"

PlaceholderPanelComp::PlaceholderPanelComp (int slot_, const PanelContext& context_, int leftId_, int rightId_,
                                            std::shared_ptr<Equip> unit)
    : PanelComp (slot_, context_), equip (std::move (unit)), leftId (leftId_), rightId (rightId_),
      mono (PlaceholderTitleComp::isMonoStrip (rightId_, equip.get())),
      pair (PlaceholderTitleComp::isPair (leftId_, rightId_))
{
    plate = mono ? FilmStrip::loadEmbedded (Artwork::strip_plate_mono_jpg, Artwork::strip_plate_mono_jpgSize)
                 : FilmStrip::loadEmbedded (Artwork::strip_plate_stereo_jpg, Artwork::strip_plate_stereo_jpgSize);
    if (equip != nullptr)
        loadThumbnail (equip->model);
    // Ids 5 and 200 give one meter, 5 and 7 the pair's meters, and 5 twice the stereo ones unless
    // the record says one channel.
    showMeters (pair ? MeterLayout::pair : mono ? MeterLayout::mono : MeterLayout::stereo);

    auto name = PlaceholderTitleComp::nameOf (leftId, equip.get());
    // One name stands for both units, so the text from the unit number on goes; a name without one
    // stays whole.
    if (pair)
        name = name.upToFirstOccurrenceOf (PanelText::unitNumberStart, false, false);
    makerLabel.setText (equip != nullptr ? equip->manufacturer : juce::String(), juce::dontSendNotification);
    nameLabel.setText (name, juce::dontSendNotification);

    titleComp = std::make_shared<PlaceholderTitleComp> (slot, session, leftId, rightId, equip, nullptr);
    applyChainRule (equip.get());
}

PlaceholderPanelComp::~PlaceholderPanelComp()
{
    equip.reset();
}

void PlaceholderPanelComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (titleComp != nullptr)
        titleComp->appendToRackPreset (parent);
}
