/*
 * Lays out the LED rectangles once at construction and picks each one's colour from the stored
 * mask when painting. Colours are read from the record at each paint, so a change to them shows at
 * the next repaint, whereas a changed position or spacing does not.
 */
#include "panels/meters/FillBitMapIndicator.h"

#include "panels/frames/MeterMath.h"

FillBitMapIndicator::FillBitMapIndicator (int index_, const ledIndInfo& info_)
    : index (index_), info (info_)
{
    const auto n = juce::jlimit (0, 32, info.numLeds);
    for (int i = 0; i < n; ++i)
    {
        // Truncating each product keeps fractions from adding up: a spacing of 2.5 gives 0, 2, 5,
        // 7.
        const auto offset = (int) ((float) i * info.spacing);
        ledBounds.push_back (info.horizontal ? juce::Rectangle<int> (info.x + offset, info.y, info.ledWidth, info.ledHeight)
                                             : juce::Rectangle<int> (info.x, info.y + offset, info.ledWidth, info.ledHeight));
    }
}

void FillBitMapIndicator::setValue (int newBits)
{
    if (bits == newBits)
        return;
    bits = newBits;
    repaint();
}

void FillBitMapIndicator::paint (juce::Graphics& g)
{
    const auto n = (int) ledBounds.size();
    const auto mask = (std::uint32_t) bits;
    for (int i = 0; i < n; ++i)
    {
        const auto bit = info.reversed ? i : n - 1 - i;
        const auto lit = MeterMath::isBitSet (mask, bit) && bit < (int) info.onColours.size();
        g.setColour (lit ? info.onColours[(size_t) bit] : info.offColour);
        if (info.rounded)
            g.fillRoundedRectangle (ledBounds[(size_t) i].toFloat(), (float) (info.ledHeight / 2));
        else
            g.fillRect (ledBounds[(size_t) i]);
    }
}
