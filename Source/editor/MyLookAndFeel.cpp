/*
 * Replaces the framework's painting of toggle buttons and progress bars and its fonts for popup
 * menus and combo boxes. The methods work from the component and sizes passed in and from fixed
 * heights, keep no state and need no order of calls. Most colours are looked up through the
 * component; the black box and white frame are fixed.
 */
#include "editor/MyLookAndFeel.h"

MyLookAndFeel::~MyLookAndFeel() = default;

float MyLookAndFeel::tickBoxSize (int buttonHeight) noexcept
{
    // Height 16 gives a font size of 12 and a box of 13.2; from height 20 on the box stays at
    // 16.5.
    const auto fontSize = juce::jmin (15.0f, (float) buttonHeight * 0.75f);
    return fontSize * 1.1f;
}

void MyLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const auto height = (float) button.getHeight();
    const auto tickWidth = tickBoxSize (button.getHeight());
    const juce::Rectangle<float> box (4.0f, (height - tickWidth) * 0.5f, tickWidth, tickWidth);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (button.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (button.getToggleState())
    {
        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        const auto tick = getTickShape (0.75f);
        // The tick is stretched to the reduced box without keeping its proportions: 8.5 x 6.5 in a
        // box of 16.5.
        g.fillPath (tick, tick.getTransformToScaleToFit (box.reduced (4.0f, 5.0f), false));
    }

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (toggleTextHeight);
    // Must follow setColour, which would replace the faded colour; coming last, it dims the text
    // and not the box.
    if (! button.isEnabled()) // false too while a parent is disabled
        g.setOpacity (0.5f);

    const auto textArea = button.getLocalBounds().withTrimmedLeft (juce::roundToInt (tickWidth) + 10).withTrimmedRight (2);
    g.drawFittedText (button.getButtonText(), textArea, juce::Justification::centredLeft, 10);
}

void MyLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                     double progress, const juce::String& text)
{
    g.fillAll (bar.findColour (juce::ProgressBar::backgroundColourId));

    // An indeterminate bar (negative) and a value that is no number show nothing more.
    if (! (progress >= 0.0 && progress <= 1.0))
        return;

    // The inner jmax keeps the upper limit from going negative when width is below 2. Width 102 at
    // 0.25 fills 25.
    const auto fillWidth = juce::jlimit (0.0, (double) juce::jmax (0, width - 2), progress * (double) (width - 2));
    drawGlassLozenge (g, 1.0f, 1.0f, (float) fillWidth, (float) (height - 2),
                      bar.findColour (juce::ProgressBar::foregroundColourId), 0.5f, 0.0f, true, true, true, true);

    g.setColour (juce::Colours::white);
    if (text.isNotEmpty())
    {
        g.setFont ((float) height * 0.7f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
    g.drawRect (1, 1, juce::jmax (0, bar.getWidth() - 2), juce::jmax (0, bar.getHeight() - 2), 1);
}

juce::Font MyLookAndFeel::getPopupMenuFont()
{
    return juce::Font (popupMenuFontHeight);
}

juce::Font MyLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return juce::Font (comboBoxFontHeight);
}
