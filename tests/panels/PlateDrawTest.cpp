// A plate drawn under a clip shows the same pixels whether the whole image or only the part the
// clip can show is handed to the renderer: clips of a few rows, of several rectangles, reaching
// past the image, under a moved origin (as a meter paints its parent's plate beneath itself),
// and under a display scale.
#include <gtest/gtest.h>

#include "helpers/ArtworkProbe.h"
#include "panels/frames/PlateDraw.h"

using namespace tessivar::test;

namespace
{
juce::Image gradientPlate()
{
    juce::Image plate (juce::Image::RGB, 40, 30, true);
    juce::Graphics g (plate);
    g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 40.0f, 30.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white);
    g.drawLine (0.0f, 29.0f, 39.0f, 0.0f, 1.0f); // something that shows a shifted pixel
    return plate;
}

struct Case
{
    const char* name;
    juce::RectangleList<int> clip;
    juce::Point<int> origin;  // the graphics' origin in the target
    juce::Point<int> at = {}; // where the plate's corner is drawn, from the origin
    float scale = 1.0f;
};

juce::Image render (const Case& c, const juce::Image& plate, bool whole)
{
    juce::Image out (juce::Image::ARGB, 60, 50, true);
    juce::Graphics g (out);
    g.setColour (juce::Colours::magenta); // what is left unpainted shows
    g.fillAll();
    g.addTransform (juce::AffineTransform::scale (c.scale));
    g.reduceClipRegion (c.clip);
    g.setOrigin (c.origin);
    if (whole)
        g.drawImageAt (plate, c.at.x, c.at.y);
    else
        PlateDraw::drawAt (g, plate, c.at.x, c.at.y);
    return out;
}
} // namespace

TEST (PlateDrawTest, ShowsWhatTheWholePlateShowsUnderEveryClip)
{
    const auto plate = gradientPlate();
    juce::RectangleList<int> twoRects ({ 3, 2, 5, 20 });
    twoRects.add ({ 20, 10, 12, 3 });

    const Case cases[] = {
        { "a few rows", { { 0, 7, 60, 3 } }, {} },
        { "two rectangles", twoRects, {} },
        { "reaching past the plate", { { 30, 20, 30, 30 } }, {} },
        { "everything", { { 0, 0, 60, 50 } }, {} },
        { "nothing of the plate", { { 45, 35, 10, 10 } }, {} },
        { "a moved origin", { { 10, 12, 4, 9 } }, { 6, 4 } },
        { "a moved origin, the plate's corner cut", { { 0, 0, 9, 9 } }, { 6, 4 } },
        { "drawn away from the origin", { { 10, 12, 4, 9 } }, { 3, 2 }, { 5, 7 } },
        { "a display scale", { { 4, 6, 10, 10 } }, {}, {}, 1.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto expected = render (c, plate, true);
        const auto shown = render (c, plate, false);
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
    }
    saveRender (render (cases[1], plate, false), "plate-under-two-rectangles");
}
