#include "rack/PanelComp.h"

#include "Artwork.h"
#include "panels/PanelTexts.h"
#include "panels/frames/PlateDraw.h"
#include "params/PanelParams.h"
#include "session/Equip.h"
#include "session/Session.h"
#include "settings/ImageStore.h"
#include "settings/Paths.h"

#include <algorithm>
#include <utility>

namespace
{
const juce::Colour grey (0xff808080);
const juce::Colour white (0xffffffff);

void setUpLabel (juce::Label& label)
{
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, grey);
    label.setInterceptsMouseClicks (false, false);
}
} // namespace

PanelComp::PanelComp (int slot_, const PanelContext& context_)
    : context (context_),
      session (context_.session),
      slot (slot_),
      inOutSwitch (Artwork::in_out_switch_png, Artwork::in_out_switch_pngSize),
      mixKnob (Artwork::mix_knob_90f_png, Artwork::mix_knob_90f_pngSize, mixFrames, juce::Slider::RotaryVerticalDrag),
      leftMeter (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, meterTopOffset),
      rightMeter (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, meterTopOffset)
{
    jassert (PanelParams::isSlot (slot));

    // A click on an empty part of the strip reaches the editor behind it.
    setInterceptsMouseClicks (false, true);

    setUpLabel (makerLabel);
    addAndMakeVisible (makerLabel);
    setUpLabel (nameLabel);
    addAndMakeVisible (nameLabel);

    addAndMakeVisible (mixKnob);
    addAndMakeVisible (inOutSwitch);
    bindControls();

    startTimer (pollIntervalMs);
    beat.join ([this] { startTimer (pollIntervalMs); });
}

PanelComp::~PanelComp()
{
    stopTimer();
}

int PanelComp::widthInRow (int numStrips) noexcept
{
    return numStrips > 0 ? std::min (stripWidth, rowWidth / numStrips) : stripWidth;
}

void PanelComp::bindControls()
{
    // A first binding adopts the slot's values; a re-binding carries the old slot's values over.
    // A slot without parameters binds nothing (never indexes past the table).
    auto* tree = session != nullptr ? session->getParameterStore() : nullptr;
    const auto ids = PanelParams::isSlot (slot) ? PanelParams::audioParamIds[(size_t) slot] : PanelParams::AudioParamIds {};
    mixKnob.makeAttachment (tree, ids.mix, false);
    inOutSwitch.makeAttachment (tree, ids.inOut, false);
}

void PanelComp::loadThumbnail (const juce::String& model)
{
    // A model id that is not a plain file name gives no file: a server's text never reaches
    // outside the thumbnail folder. A missing or undecodable file leaves the area empty.
    const auto file = Paths::getThumbFile (model);
    thumbnail = file.existsAsFile() ? ImageStore::fromFile (file) : juce::Image();
}

void PanelComp::applyChainRule (const Equip* unit)
{
    chain = unit != nullptr && unit->category == PanelText::chainCategory;
    if (chain && ! unit->chainStart)
    {
        // Only the unit that heads the chain carries the chain's Mix and In/Out.
        mixKnob.setEnabled (false);
        inOutSwitch.setEnabled (false);
    }
}

void PanelComp::showMeters (MeterLayout layout)
{
    meterLayout = layout;
    addAndMakeVisible (leftMeter);
    if (layout != MeterLayout::mono)
        addAndMakeVisible (rightMeter);
}

//==============================================================================
void PanelComp::paint (juce::Graphics& g)
{
    PlateDraw::drawAt (g, plate, 0, 0); // nothing for an invalid image

    const juce::Rectangle<int> box (7, 37, std::max (getWidth() - 14, 0), 30);
    if (thumbnail.isValid() && ! box.isEmpty())
    {
        // Whole pixels, so that a thumbnail drawn at its own size is copied, not resampled.
        const auto area = juce::RectanglePlacement (juce::RectanglePlacement::onlyReduceInSize)
                              .appliedTo (thumbnail.getBounds().toDouble(), box.toDouble())
                              .toNearestInt();
        g.drawImage (thumbnail, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     0, 0, thumbnail.getWidth(), thumbnail.getHeight());
    }

    if (selected)
    {
        g.setColour (white);
        g.drawRect (1, 1, std::max (getWidth() - 2, 0), std::max (getHeight() - 2, 0), 1);
    }
}

void PanelComp::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    const bool pair = meterLayout == MeterLayout::pair;
    const int top = h - (leftMeter.getBarHeight() + meterTopOffset + (pair ? 20 : 12));
    const int leftX = meterLayout == MeterLayout::mono ? 22 : pair ? 12 : 13;
    const int rightX = pair ? 20 : 21;
    for (auto [meter, x] : { std::pair { &leftMeter, leftX }, std::pair { &rightMeter, rightX } })
        meter->setBounds (x, top, meter->getBarWidth(), meter->getBarHeight() + 3 + meterTopOffset);

    auto rows = getLocalBounds();
    rows.removeFromTop (3);
    makerLabel.setBounds (rows.removeFromTop (15));
    nameLabel.setBounds (rows.removeFromTop (15));

    mixKnob.setSize (mixKnob.getFrameWidth(), mixKnob.getFrameHeight());
    mixKnob.setCentrePosition (w / 2 + 2, 97);

    const auto& image = inOutSwitch.getImage();
    const int imageWidth = image.isValid() ? image.getWidth() : 0;
    const int imageHeight = image.isValid() ? image.getHeight() : 0;
    inOutSwitch.setBounds (w - imageWidth - 10, h - imageHeight / 2, imageWidth, imageHeight / 2);

    // The plate, unscaled at (0, 0), lies opaque beneath the meters that it covers.
    const bool opaquePlate = plate.isValid() && ! plate.hasAlphaChannel();
    for (auto* meter : { &leftMeter, &rightMeter })
        meter->setOverOpaqueParent (opaquePlate && plate.getBounds().contains (meter->getBounds()));
}

//==============================================================================
void PanelComp::timerCallback()
{
    MeterComp::showLevels (leftMeter, rightMeter, session != nullptr ? session->getAudioIndicators (slot) : AudioInd {});
}

void PanelComp::move (int delta)
{
    const int target = slot + delta;
    if (! PanelParams::isSlot (target))
        return; // the strip keeps its slot and every binding

    slot = target;
    bindControls();
    if (titleComp != nullptr)
        titleComp->move (delta); // selectors, then the right gain strip, then the left one
}
