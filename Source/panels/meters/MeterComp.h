#pragma once

#include "audio/AudioInd.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The level meter of the rack strips and the gain and meter strips: a bar image lit from the
    bottom by a level in dB, under a clip strip (3 rows from row 1, red while `clip` is set).
    The bar starts 3 + topOffset rows from the top. Driven by its owner's 30 ms timer; never
    dimmed when disabled. Owned by its strip. [message]

    A new level or clip state repaints only the rows that change, and nothing when the meter
    would look the same. By itself the meter is transparent where nothing is lit, so every
    repaint also paints the components beneath it; an owner whose own paint covers the meter
    with opaque pixels (a plate) says so with setOverOpaqueParent, and the meter then paints that
    part of its parent's picture itself and is opaque, so that a repaint stays within it. */
class MeterComp : public juce::Component
{
public:
    /** The bar from `size` bytes of encoded image data (fully lit); nothing lit, no clip. [message] */
    MeterComp (const void* data, int size, int topOffset);
    ~MeterComp() override;

    /** Shows a linear level (as the Session stores a slot's levels): from -40 dB (nothing lit)
        to 0 dB (all lit), with 3.0103 dB added, so levels from about 0.7071 light the whole bar.
        Values of 0 or less, and not-a-number, light nothing. Repaints the rows that change.
        [message] */
    void setValue (float level);

    /** Lights or darkens the clip strip; repaints it when that changes. [message] */
    void setClip (bool shouldBeLit);

    /** The clip lamp, as painted; setClip sets it and repaints, others repaint themselves. */
    bool clip = false;

    /** Told by the owner, which must be the parent, whenever the meter's bounds or the owner's
        picture change: true when the parent's paint alone covers the meter's bounds with
        opaque pixels and no sibling lies beneath the meter. The meter is then opaque and paints
        its parent's picture beneath itself. [message] */
    void setOverOpaqueParent (bool covered);

    /** Shows a rack slot's levels and clip lamps on its pair of meters: what the strips' poll
        does with the values it reads from the Session. [message] */
    static void showLevels (MeterComp& left, MeterComp& right, const AudioInd& levels);

    /** The rows of the bar that are lit (0 when nothing is). [message] */
    int getLitHeight() const noexcept { return barImage.isValid() ? barImage.getHeight() - litTop : 0; }

    /** The bar image's size (0 for an undecodable image), from which owners size the meter. */
    int getBarWidth() const noexcept { return barImage.isValid() ? barImage.getWidth() : 0; }
    int getBarHeight() const noexcept { return barImage.isValid() ? barImage.getHeight() : 0; }

    void paint (juce::Graphics& g) override;

private:
    int barTop() const noexcept { return 3 + topOffset; }

    int topOffset = 0;
    juce::Image barImage;
    int litTop = 0; // the first lit row of the bar; its height when nothing is lit
    bool overParent = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterComp)
};
