/*
 * Cuts the image into both halves at construction, so that a change of state only flips a flag and
 * paint picks the matching view.
 */
#include "panels/meters/LED.h"

#include "panels/frames/FilmStrip.h"

LED::LED (juce::String imagePath)
{
    image = FilmStrip::loadInstalled (imagePath);
    offImage = FilmStrip::offHalf (image);
    onImage = FilmStrip::onHalf (image);
}

LED::~LED()
{
    onImage = {};
    offImage = {};
    image = {};
}

void LED::setOn (bool shouldBeOn)
{
    if (on == shouldBeOn)
        return;
    on = shouldBeOn;
    repaint();
}

juce::Rectangle<int> LED::getHalfBounds() const
{
    // Uses the same division as the cut halves: 41 rows give 20.
    return image.isValid() ? juce::Rectangle<int> (image.getWidth(), image.getHeight() / 2) : juce::Rectangle<int>();
}

void LED::paint (juce::Graphics& g)
{
    const auto& shown = on ? onImage : offImage;
    if (shown.isValid())
        g.drawImageAt (shown, 0, 0);
}
