#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What a meter needs to stand opaque over its parent's own picture (a plate or panel
    background): a meter that changes 30 times a second would otherwise have the window and every
    component beneath it repaint under it each time. The meter paints the part of its parent's
    picture beneath itself and then its own, so it looks exactly as it does when transparent.
    [message] */
namespace OverParent
{
/** True when the component has a parent, is not transformed and no visible sibling before it
    (beneath it) overlaps it: then nothing but the parent's own paint lies beneath it. */
bool onlyParentBeneath (const juce::Component& meter);

/** Paints the parent's own picture (its paint, without children) where the meter lies. */
void paintParentBeneath (const juce::Component& meter, juce::Graphics& g);
} // namespace OverParent
