/*
 * Builds one child lamp per image name and spreads the bits of a mask over them, setValue passing
 * its magnitude on to setBits. The lamps get their bounds in resized, so the array needs a size
 * before they can show.
 */
#include "panels/meters/LEDArray.h"

#include "panels/frames/MeterMath.h"

LEDArray::LEDArray (int index_, bool vertical_, bool reversed_, juce::StringArray images)
    : index (index_), vertical (vertical_), reversed (reversed_)
{
    for (const auto& name : images)
    {
        if ((int) leds.size() >= maxLeds)
            break;
        leds.push_back (std::make_unique<LED> (name));
        addAndMakeVisible (*leds.back());
    }
}

LEDArray::~LEDArray()
{
    leds.clear();
}

void LEDArray::setValue (int value)
{
    setBits (MeterMath::magnitudeBits (value));
}

void LEDArray::setBits (std::uint32_t bits)
{
    const auto n = (int) leds.size();
    // With 8 LEDs, not reversed, LED 0 shows bit 7.
    for (int i = 0; i < n; ++i)
        leds[(size_t) i]->setOn (MeterMath::isBitSet (bits, reversed ? i : n - 1 - i));
}

void LEDArray::resized()
{
    const auto n = (int) leds.size();
    if (n == 0)
        return;
    // A float pitch keeps the spacing even: 100 pixels for 8 LEDs give offsets 0, 12, 25, 37.
    const auto pitch = (float) (vertical ? getHeight() : getWidth()) / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const auto offset = (int) ((float) i * pitch);
        const auto size = leds[(size_t) i]->getHalfBounds();
        leds[(size_t) i]->setBounds (vertical ? 0 : offset, vertical ? offset : 0, size.getWidth(), size.getHeight());
    }
}
