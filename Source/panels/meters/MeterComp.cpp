#include "panels/meters/MeterComp.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"

MeterComp::MeterComp (const void* data, int size, int topOffset_)
    : topOffset (topOffset_)
{
    barImage = FilmStrip::loadEmbedded (data, size);
    setValue (0.0f);
}

MeterComp::~MeterComp()
{
    litPart = {};
    barImage = {};
}

void MeterComp::setValue (float level)
{
    if (barImage.isValid())
    {
        const auto height = barImage.getHeight();
        const auto top = MeterMath::meterTopRow (level, height);
        litPart = top < height ? barImage.getClippedImage ({ 0, top, barImage.getWidth(), height - top }) : juce::Image();
    }
    repaint();
}

void MeterComp::paint (juce::Graphics& g)
{
    g.setColour (clip ? juce::Colour (0xffff0000) : juce::Colour (0x00000000));
    g.fillRect (0, 1, getWidth(), juce::jmin (3, getHeight()));

    g.setColour (juce::Colour (0xffffffff));
    if (litPart.isValid())
        g.drawImageAt (litPart, 0, 3 + topOffset + barImage.getHeight() - litPart.getHeight());
}

void MeterComp::showLevels (MeterComp& left, MeterComp& right, const AudioInd& levels)
{
    left.setValue (levels.left);
    right.setValue (levels.right);

    left.clip = levels.leftClip;
    left.repaint();
    right.clip = levels.rightClip;
    right.repaint();
}
