/*
 * Checks that only the parent's paint lies beneath a meter, and paints that picture through the
 * meter's own graphics context.
 */
#include "panels/meters/OverParent.h"

bool OverParent::onlyParentBeneath (const juce::Component& meter)
{
    const auto* parent = meter.getParentComponent();
    if (parent == nullptr || meter.isTransformed())
        return false;

    for (int i = 0; i < parent->getIndexOfChildComponent (&meter); ++i)
    {
        const auto* sibling = parent->getChildComponent (i);
        if (sibling->isVisible() && sibling->getBoundsInParent().intersects (meter.getBounds()))
            return false;
    }
    return true;
}

void OverParent::paintParentBeneath (const juce::Component& meter, juce::Graphics& g)
{
    auto* parent = meter.getParentComponent();
    if (parent == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    // For a meter at (10, 20) the origin moves to (-10, -20), so the parent's pixel (10, 20) lands
    // on the meter's (0, 0).
    g.setOrigin (-meter.getPosition());
    parent->paint (g);
}
