/*
 * Puts the left meter and its fader at fixed places on the mono plate.
 */
#include "rack/MonoMeterGainComp.h"

#include "Artwork.h"

MonoMeterGainComp::MonoMeterGainComp (int slot_, Session* session_)
    : MeterGainComp (slot_, session_, Artwork::gain_plate_mono_jpg, Artwork::gain_plate_mono_jpgSize)
{
    addAndMakeVisible (leftMeter);
}

void MonoMeterGainComp::resized()
{
    leftMeter.setBounds (43, 44, leftMeter.getBarWidth(), leftMeter.getBarHeight() + 3 + meterTopOffset);
    leftFader.setBounds (61, 52, leftFader.getFrameWidth(), leftFader.getFrameHeight());
    // Comes last, because it tests the meter's new bounds.
    placeMetersOverPlate();
}
