#include "panels/frames/PlateDraw.h"

void PlateDraw::drawAt (juce::Graphics& g, const juce::Image& image, int x, int y)
{
    if (! image.isValid())
        return;

    // Scaled, the renderer samples each pixel's neighbours: a part cut out would show its edges.
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.drawImageAt (image, x, y);
        return;
    }

    const juce::Rectangle<int> whole (x, y, image.getWidth(), image.getHeight());
    const auto shown = g.getClipBounds().getIntersection (whole);
    if (shown.isEmpty())
        return;
    if (shown == whole)
    {
        g.drawImageAt (image, x, y);
        return;
    }
    // A view of the shown pixels: nothing is copied.
    g.drawImageAt (image.getClippedImage (shown - whole.getPosition()), shown.getX(), shown.getY());
}
