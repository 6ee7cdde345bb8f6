/*
 * Fills a rectangle at the current level; size and colour are copied at construction, while the
 * rounded flag is read at each paint.
 */
#include "panels/meters/FillLEDIndicator.h"

FillLEDIndicator::FillLEDIndicator (int index_, const fillLedInfo& info_)
    : index (index_), info (info_), bounds (0, 0, info_.width, info_.height), colour (info_.colour)
{
}

void FillLEDIndicator::paint (juce::Graphics& g)
{
    g.setColour (colour.withAlpha (level));
    if (info.rounded)
        g.fillRoundedRectangle (bounds.toFloat(), (float) (bounds.getHeight() / 2));
    else
        g.fillRect (bounds);
}
