/*
 * Draws the plate, binds the faders and link switch to host parameters, and feeds the two meters
 * from a timer. The slot number ties these together: bindControls() picks the parameter ids by it,
 * and each timer tick asks the Session for that slot's levels. A subclass sizes its meters first
 * and then calls placeMetersOverPlate(), as the result depends on their bounds.
 */
#include "rack/MeterGainComp.h"

#include "Artwork.h"
#include "params/PanelParams.h"
#include "panels/frames/FilmStrip.h"
#include "panels/frames/PlateDraw.h"
#include "session/Session.h"

MeterGainComp::MeterGainComp (int slot_, Session* session_, const void* plateData, int plateSize)
    : slot (slot_),
      background (FilmStrip::loadEmbedded (plateData, plateSize)),
      leftFader (Artwork::fader_120f_png, Artwork::fader_120f_pngSize, faderFrames, juce::Slider::LinearVertical),
      rightFader (Artwork::fader_120f_png, Artwork::fader_120f_pngSize, faderFrames, juce::Slider::LinearVertical),
      linkSwitch (Artwork::link_switch_png, Artwork::link_switch_pngSize),
      leftMeter (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, meterTopOffset),
      rightMeter (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, meterTopOffset),
      session (session_)
{
    // The meters are not added here; the subclass adds those it shows.
    addAndMakeVisible (leftFader);
    addAndMakeVisible (rightFader);
    addAndMakeVisible (linkSwitch);
    bindControls();

    startTimer (pollIntervalMs);
    // Restarting the timer begins a fresh interval, which lets the beat line up this strip's ticks
    // with the other meters.
    beat.join ([this] { startTimer (pollIntervalMs); });
}

MeterGainComp::~MeterGainComp()
{
    // The meters are destroyed before the Timer base, so ticks must end first.
    stopTimer();
}

void MeterGainComp::bindControls()
{
    auto* tree = session != nullptr ? session->getParameterStore() : nullptr;
    // Tested before indexing, as a slot outside the table has no row; it gets empty ids instead.
    const bool bound = PanelParams::isSlot (slot);
    const auto ids = bound ? PanelParams::audioParamIds[(size_t) slot] : PanelParams::AudioParamIds {};

    // An empty id drops a binding and leaves the parameter as it is.
    leftFader.makeAttachment (tree, ids.gainLeft, false);
    rightFader.makeAttachment (tree, ids.gainRight, false);
    linkSwitch.makeAttachment (tree, ids.gainLink, false);

    leftFader.setEnabled (leftFader.isBound());
    rightFader.setEnabled (rightFader.isBound());
    linkSwitch.setEnabled (linkSwitch.isBound());
}

void MeterGainComp::move (int delta)
{
    // There is no range check: from slot 8 a step of +1 gives 9, which binds nothing, and a later
    // step of -1 binds again.
    slot += delta;
    bindControls();
}

void MeterGainComp::placeMetersOverPlate()
{
    // The stretched plate's edge pixels may be blended; inside them an opaque plate is opaque.
    const bool opaquePlate = background.isValid() && ! background.hasAlphaChannel()
                             && background.getWidth() > 0 && background.getHeight() > 0;
    // A 129 x 309 strip leaves 127 x 307 from (1, 1); a meter touching the outermost pixels does
    // not count as covered.
    const auto inner = getLocalBounds().reduced (1);
    for (auto* meter : { &leftMeter, &rightMeter })
        meter->setOverOpaqueParent (opaquePlate && inner.contains (meter->getBounds()));
}

void MeterGainComp::paint (juce::Graphics& g)
{
    if (! background.isValid())
        return;

    // Leaves before the divisions by the plate's width and height below.
    if (background.getWidth() == 0 || background.getHeight() == 0)
    {
        g.drawImageAt (background, 0, 0);
        return;
    }

    // The plate is stretched once per size and display scale and then copied: stretched afresh
    // under every clip, its pixels would shift by a step where the clip splits a row.
    const auto scale = (float) g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! stretchedPlate.isValid() || stretchedScale != scale || stretchedSize != getLocalBounds().getBottomRight())
    {
        stretchedScale = scale;
        stretchedSize = getLocalBounds().getBottomRight();
        // Sized in physical pixels, at least one each way: at scale 2 a 129 x 309 strip gets 258 x
        // 618.
        stretchedPlate = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) getWidth() * scale)),
                                      juce::jmax (1, juce::roundToInt ((float) getHeight() * scale)), true);
        juce::Graphics sg (stretchedPlate);
        // Fitted to the strip, then to the display: a plate 258 wide is scaled by 129 / 258 = 0.5
        // and then by 2, so its width is unchanged.
        sg.drawImageTransformed (background, juce::AffineTransform::scale ((float) getWidth() / (float) background.getWidth(),
                                                                           (float) getHeight() / (float) background.getHeight())
                                                 .scaled (scale));
    }
    // Other scales need the inverse to return to strip units: 258 pixels at 1 / 2 cover 129 again.
    if (scale == 1.0f)
        PlateDraw::drawAt (g, stretchedPlate, 0, 0);
    else
        g.drawImageTransformed (stretchedPlate, juce::AffineTransform::scale (1.0f / scale));
}

void MeterGainComp::timerCallback()
{
    // Without a Session both meters are given a default AudioInd.
    MeterComp::showLevels (leftMeter, rightMeter, session != nullptr ? session->getAudioIndicators (slot) : AudioInd {});
}
