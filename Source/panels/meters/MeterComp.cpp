/*
 * Shows one level as a bar lit from the bottom, and a clip strip. setValue turns the level into
 * litTop, the first lit row, and repaints the rows between old and new; paint reads litTop back to
 * clip the bar image. showLevels feeds a pair of meters.
 */
#include "panels/meters/MeterComp.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"
#include "panels/meters/OverParent.h"

MeterComp::MeterComp (const void* data, int size, int topOffset_)
    : topOffset (topOffset_)
{
    barImage = FilmStrip::loadEmbedded (data, size);
    litTop = barImage.isValid() ? barImage.getHeight() : 0;
}

MeterComp::~MeterComp()
{
    barImage = {};
}

void MeterComp::setValue (float level)
{
    if (! barImage.isValid())
        return;

    const auto top = MeterMath::meterTopRow (level, barImage.getHeight());
    if (top == litTop)
        return;

    // Only the rows between the old and the new top change.
    const auto first = juce::jmin (top, litTop), last = juce::jmax (top, litTop);
    litTop = top;
    repaint (0, barTop() + first, getWidth(), last - first);
}

void MeterComp::setClip (bool shouldBeLit)
{
    if (clip == shouldBeLit)
        return;
    clip = shouldBeLit;
    repaint (0, 1, getWidth(), 3);
}

void MeterComp::setOverOpaqueParent (bool covered)
{
    // Siblings are checked only during this call, so adding or moving one later needs another
    // call.
    covered = covered && OverParent::onlyParentBeneath (*this);
    if (overParent == covered)
        return;
    overParent = covered;
    setOpaque (covered);
    repaint();
}

void MeterComp::paint (juce::Graphics& g)
{
    // This comes first, since an opaque component must fill all its pixels itself.
    if (overParent)
        OverParent::paintParentBeneath (*this, g);

    if (clip)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.fillRect (0, 1, getWidth(), juce::jmin (3, getHeight()));
    }

    if (barImage.isValid() && litTop < barImage.getHeight())
    {
        // The lit rows of the bar, where they lie when the whole bar is drawn.
        const juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (0, barTop() + litTop, barImage.getWidth(), barImage.getHeight() - litTop))
        {
            // JUCE draws images with the current colour's alpha, so this keeps the bar at full
            // opacity.
            g.setColour (juce::Colour (0xffffffff));
            g.drawImageAt (barImage, 0, barTop());
        }
    }
}

void MeterComp::showLevels (MeterComp& left, MeterComp& right, const AudioInd& levels)
{
    left.setValue (levels.left);
    right.setValue (levels.right);
    left.setClip (levels.leftClip);
    right.setClip (levels.rightClip);
}
