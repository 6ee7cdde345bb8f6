#pragma once

#include "audio/AudioInd.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The level meter of the rack strips and the gain and meter strips: a bar image lit from the
    bottom by a level in dB, under a clip strip (3 rows from row 1, red while `clip` is set).
    The bar starts 3 + topOffset rows from the top. Driven by its owner's 30 ms timer; never
    dimmed when disabled. Owned by its strip. [message] */
class MeterComp : public juce::Component
{
public:
    /** The bar from `size` bytes of encoded image data (fully lit); nothing lit, no clip. [message] */
    MeterComp (const void* data, int size, int topOffset);
    ~MeterComp() override;

    /** Shows a linear level (as the Session stores a slot's levels): from -40 dB (nothing lit)
        to 0 dB (all lit), with 3.0103 dB added, so levels from about 0.7071 light the whole bar.
        Values of 0 or less, and not-a-number, light nothing. Repaints. [message] */
    void setValue (float level);

    /** The clip lamp; the owner sets it and repaints. */
    bool clip = false;

    /** Shows a rack slot's levels and clip lamps on its pair of meters: what the strips' poll
        does with the values it reads from the Session. [message] */
    static void showLevels (MeterComp& left, MeterComp& right, const AudioInd& levels);

    /** The rows of the bar that are lit (0 when nothing is). [message] */
    int getLitHeight() const noexcept { return litPart.isValid() ? litPart.getHeight() : 0; }

    /** The bar image's size (0 for an undecodable image), from which owners size the meter. */
    int getBarWidth() const noexcept { return barImage.isValid() ? barImage.getWidth() : 0; }
    int getBarHeight() const noexcept { return barImage.isValid() ? barImage.getHeight() : 0; }

    void paint (juce::Graphics& g) override;

private:
    int topOffset = 0;
    juce::Image barImage;
    juce::Image litPart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComp)
};
