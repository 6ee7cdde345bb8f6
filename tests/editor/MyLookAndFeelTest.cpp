// The program's look and feel drawn off-screen: the progress bar for values inside, at the ends
// of and outside 0..1, the tick box and its text for enabled, disabled and small toggles, and
// the menu and combo-box fonts. Renders go to build/test-renders/.
#include <gtest/gtest.h>

#include "editor/MyLookAndFeel.h"
#include "helpers/ArtworkProbe.h"

#include <cmath>
#include <limits>

using namespace tessivar::test;

namespace
{
const juce::Colour barBackground (0xff102030), barForeground (0xff20c040);

juce::Image drawBar (MyLookAndFeel& lf, double progress, int w = 120, int h = 16)
{
    double value = progress;
    juce::ProgressBar bar (value);
    bar.setSize (w, h);
    bar.setColour (juce::ProgressBar::backgroundColourId, barBackground);
    bar.setColour (juce::ProgressBar::foregroundColourId, barForeground);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    lf.drawProgressBar (g, bar, w, h, progress, {});
    return image;
}

juce::Image drawToggle (MyLookAndFeel& lf, juce::ToggleButton& button)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    lf.drawToggleButton (g, button, false, false);
    return image;
}

/** The opaque bounding box and the strongest alpha of the pixels in `area`. */
struct Ink
{
    juce::Rectangle<int> box;
    int maxAlpha = 0;
};

Ink inkIn (const juce::Image& image, juce::Rectangle<int> area)
{
    Ink ink;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const int a = image.getPixelAt (x, y).getAlpha(); a > 0)
            {
                ink.maxAlpha = std::max (ink.maxAlpha, a);
                ink.box = ink.box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                            : ink.box.getUnion ({ x, y, 1, 1 });
            }
    return ink;
}

bool sameIn (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

// Progress table: what lies under the middle of the bar, near its right end, on the frame, and
// whether anything but the background was drawn.
TEST (MyLookAndFeelTest, ProgressBarFillsToWidthLessTwoInsideItsFrame)
{
    MyLookAndFeel lf;
    const int w = 120, h = 16;
    const auto white = juce::Colours::white;
    struct Case
    {
        const char* name;
        double progress;
        bool backgroundOnly;
        bool filledLeft, filledRight;   // at x 20 and x w - 4
    };
    const Case cases[] = {
        { "indeterminate -1", -1.0, true, false, false },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), true, false, false },
        { "above 1", 1.5, true, false, false },
        { "0", 0.0, false, false, false },
        { "a half", 0.5, false, true, false },
        { "1", 1.0, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto image = drawBar (lf, c.progress, w, h);
        saveRender (image, juce::String ("laf-progress-") + juce::String (c.progress));
        int notBackground = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                notBackground += image.getPixelAt (x, y) != barBackground ? 1 : 0;
        if (c.backgroundOnly)
        {
            EXPECT_EQ (notBackground, 0);
            continue;
        }
        // The white frame at (1, 1) of the bar's size less 2.
        EXPECT_EQ (image.getPixelAt (1, h / 2), white);
        EXPECT_EQ (image.getPixelAt (w - 2, h / 2), white);
        EXPECT_EQ (image.getPixelAt (w / 2, 1), white);
        EXPECT_EQ (image.getPixelAt (w / 2, h - 2), white);
        EXPECT_EQ (image.getPixelAt (20, h / 2) != barBackground, c.filledLeft);
        EXPECT_EQ (image.getPixelAt (w - 4, h / 2) != barBackground, c.filledRight);
    }
}

// Toggle table: the black tick box at x 4 of side 1.1 x min(0.75 h, 15), the text at height 12
// whatever the button's height, half opacity while disabled (by itself or by a parent) with the
// box unchanged.
TEST (MyLookAndFeelTest, ToggleDrawsABlackBoxAndTwelvePixelText)
{
    MyLookAndFeel lf;
    EXPECT_FLOAT_EQ (MyLookAndFeel::tickBoxSize (12), 9.9f);
    EXPECT_FLOAT_EQ (MyLookAndFeel::tickBoxSize (30), 16.5f);
    EXPECT_FLOAT_EQ (MyLookAndFeel::tickBoxSize (100), 16.5f);

    struct Case
    {
        const char* name;
        int height;
        bool on;
    };
    const Case cases[] = { { "12 px, off", 12, false }, { "12 px, on", 12, true }, { "30 px, on", 30, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Component parent;
        juce::ToggleButton button ("Agj");
        parent.addAndMakeVisible (button);
        button.setBounds (0, 0, 90, c.height);
        button.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
        button.setToggleState (c.on, juce::dontSendNotification);
        const auto enabled = drawToggle (lf, button);
        saveRender (enabled, "laf-toggle-" + juce::String (c.height) + (c.on ? "-on" : "-off"));

        const auto side = MyLookAndFeel::tickBoxSize (c.height);
        const auto boxArea = juce::Rectangle<float> (4.0f, ((float) c.height - side) / 2.0f, side, side);
        const auto textLeft = juce::roundToInt (side) + 10;
        const auto boxCentre = boxArea.getCentre().toInt();
        EXPECT_EQ (enabled.getPixelAt (boxCentre.x, boxCentre.y - 3), juce::Colours::black) << "a black box";
        if (c.on && c.height == 30)
        {
            int tickPixels = 0;
            const auto inner = boxArea.reduced (3.0f).toNearestInt();
            for (int y = inner.getY(); y < inner.getBottom(); ++y)
                for (int x = inner.getX(); x < inner.getRight(); ++x)
                    tickPixels += enabled.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
            EXPECT_GT (tickPixels, 4) << "the tick";
        }
        EXPECT_EQ (enabled.getPixelAt (1, c.height / 2).getAlpha(), 0) << "nothing left of the box";

        // The text's height is 12 whatever the button's: it matches the same text fitted at 12.
        juce::Image reference (juce::Image::ARGB, 90, c.height, true);
        {
            juce::Graphics g (reference);
            g.setColour (juce::Colours::white);
            g.setFont (12.0f);
            g.drawFittedText ("Agj", juce::Rectangle<int> (textLeft, 0, 90 - textLeft - 2, c.height),
                              juce::Justification::centredLeft, 10);
        }
        const auto textArea = juce::Rectangle<int> (textLeft, 0, 90 - textLeft, c.height);
        const auto ink = inkIn (enabled, textArea);
        EXPECT_EQ (ink.box, inkIn (reference, textArea).box);
        EXPECT_GE (ink.box.getHeight(), c.height == 12 ? 10 : 11) << "taller than a 9-pixel font";
        EXPECT_EQ (ink.maxAlpha, 255);

        for (const bool byParent : { false, true })
        {
            SCOPED_TRACE (byParent ? "parent disabled" : "button disabled");
            (byParent ? static_cast<juce::Component&> (parent) : button).setEnabled (false);
            const auto disabled = drawToggle (lf, button);
            (byParent ? static_cast<juce::Component&> (parent) : button).setEnabled (true);
            EXPECT_TRUE (sameIn (disabled, enabled, juce::Rectangle<int> (0, 0, textLeft - 2, c.height))) << "the box is unchanged";
            EXPECT_EQ (inkIn (disabled, textArea).box, ink.box);
            EXPECT_NEAR (inkIn (disabled, textArea).maxAlpha, 128, 2);
        }
    }
}

TEST (MyLookAndFeelTest, MenuAndComboBoxFonts)
{
    MyLookAndFeel lf;
    juce::ComboBox combo;
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (combo).getHeight(), 12.0f);
    EXPECT_FALSE (lf.getPopupMenuFont().isBold());
}
