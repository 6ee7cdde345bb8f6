#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

/** How a model draws one filled lamp: a plain record the model panel owns. */
struct fillLedInfo
{
    bool rounded = false;   ///< true draws a rounded rectangle
    int width = 0;          ///< the lamp's size in pixels
    int height = 0;
    juce::Colour colour;    ///< only its red, green and blue are used
};

/** A lamp drawn as a filled rectangle whose opacity follows a value: the record's colour with its
    alpha replaced by the level (0 invisible, 255 opaque). The models set the level from the
    indicator value with MeterMath::brightness. Never dimmed. Owned by its model panel; the
    record must outlive it. [message] */
class FillLEDIndicator : public juce::Component
{
public:
    FillLEDIndicator (int index, const fillLedInfo& info);
    ~FillLEDIndicator() override = default;

    /** Stores the opacity to draw with; the model repaints. [message] */
    void setLevel (std::uint8_t newLevel) noexcept { level = newLevel; }
    std::uint8_t getLevel() const noexcept { return level; }

    /** The position of the shown value in the unit's indicator list. */
    int index = 0;

    void paint (juce::Graphics& g) override;

private:
    const fillLedInfo& info;
    juce::Rectangle<int> bounds;
    juce::Colour colour;
    std::uint8_t level = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FillLEDIndicator)
};
