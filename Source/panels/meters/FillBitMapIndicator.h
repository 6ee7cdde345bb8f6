#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** How a model draws a row or column of filled LEDs lit from a bit mask: a plain record the
    model panel owns. */
struct ledIndInfo
{
    int numLeds = 0;            ///< at most 32
    bool rounded = false;       ///< true draws each LED as a rounded rectangle
    int ledWidth = 0;           ///< the size of one LED in pixels
    int ledHeight = 0;
    int x = 0;                  ///< the first LED's top left, in the indicator's coordinates
    int y = 0;
    float spacing = 0.0f;       ///< from one LED's start to the next one's
    bool horizontal = false;    ///< true: left to right; false: top to bottom
    bool reversed = false;      ///< true: LED i shows bit i; false: bit numLeds - 1 - i
    juce::Colour offColour;     ///< an unlit LED (may be fully transparent)
    std::vector<juce::Colour> onColours; ///< the lit colour of each bit, numLeds entries
};

/** A row or column of filled LEDs lit from the bits of a mask. Never dimmed. Owned by its model
    panel; the record must outlive it. An LED whose bit has no colour in the record draws in the
    unlit colour; LEDs beyond the 32nd are not built. [message] */
class FillBitMapIndicator : public juce::Component
{
public:
    FillBitMapIndicator (int index, const ledIndInfo& info);
    ~FillBitMapIndicator() override = default;

    /** Stores the mask; repaints when it changed. [message] */
    void setValue (int newBits);
    int getValue() const noexcept { return bits; }

    /** The position of the shown value in the unit's indicator list. */
    int index = 0;

    const std::vector<juce::Rectangle<int>>& getLedBounds() const noexcept { return ledBounds; }

    void paint (juce::Graphics& g) override;

private:
    int bits = 0;
    const ledIndInfo& info;
    std::vector<juce::Rectangle<int>> ledBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FillBitMapIndicator)
};
