#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "panels/meters/LED.h"

/** A row or column of up to 64 LEDs lit from the bits of an integer's magnitude. With n LEDs,
    LED i shows bit i when reversed, else bit n - 1 - i (the last LED shows bit 0); only bits
    0 to 31 can be set. The LEDs stand at equal pitches along the array, each at its image's
    size, unscaled. Owned by its model panel; it owns its LEDs. [message] */
class LEDArray : public juce::Component
{
public:
    static constexpr int maxLeds = 64;

    /** One LED per image name (paths relative to the equipment image folder); names beyond the
        64th are ignored. [message] */
    LEDArray (int index, bool vertical, bool reversed, juce::StringArray images);
    ~LEDArray() override;

    /** Lights the LEDs from the bits of |value|; the most negative integer lights bit 31.
        Repaints only the LEDs that change. [message] */
    void setValue (int value);

    /** Lights the LEDs from the bits of a mask as it stands. Repaints only the LEDs that
        change. [message] */
    void setBits (std::uint32_t bits);

    int getNumLeds() const noexcept { return (int) leds.size(); }
    LED& getLed (int i) { return *leds[(size_t) i]; }

    /** The position of the shown value in the unit's indicator list. */
    int index = 0;

    void resized() override;

private:
    bool vertical = false;
    bool reversed = false;
    std::vector<std::unique_ptr<LED>> leds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDArray)
};
