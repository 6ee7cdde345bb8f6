/*
 * Cuts the strip once, then keeps the shown frame's index in one atomic that the setters write and
 * paint reads. Each setter swaps in the new index and compares it with the old one, so an
 * unchanged frame causes no repaint.
 */
#include "panels/meters/Indicator.h"

#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"
#include "panels/meters/OverParent.h"

Indicator::Indicator (int index_, juce::String imagePath, int frames_, juce::AudioProcessorParameter* parameter_)
    : index (index_), numFrames (juce::jmax (1, frames_)), parameter (parameter_)
{
    image = FilmStrip::loadInstalled (imagePath);
    frames = FilmStrip::cut (image, numFrames, frameWidth, frameHeight);

    if (parameter != nullptr)
    {
        // Listening starts before the first read, so a change between the two steps is still
        // reported.
        parameter->addListener (this);
        parameterValueChanged (parameter->getParameterIndex(), parameter->getValue());
    }
}

Indicator::~Indicator()
{
    // The listener goes first: a later parameter call could trigger a new update after the cancel
    // below.
    if (parameter != nullptr)
        parameter->removeListener (this); // no call arrives after this returns
    cancelPendingUpdate();
    frames.clear();
    image = {};
}

void Indicator::setValue (float value)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto frame = MeterMath::frameForProportion ((double) value, numFrames);
    if (currentFrame.exchange (frame) != frame)
        repaint();
}

void Indicator::setFrame (int k)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto frame = juce::jlimit (0, numFrames - 1, k);
    if (currentFrame.exchange (frame) != frame)
        repaint();
}

void Indicator::parameterValueChanged (int, float newValue)
{
    // This rounding differs from setValue's: with 4 frames, 0.4 shows frame 2 here and frame 1
    // there.
    showFrame (MeterMath::frameForNormalised (newValue, numFrames));
}

void Indicator::showFrame (int frame)
{
    if (currentFrame.exchange (frame) == frame)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        repaint();
    else
        triggerAsyncUpdate();
}

void Indicator::handleAsyncUpdate()
{
    repaint();
}

void Indicator::setOverOpaqueParent (bool covered)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    covered = covered && OverParent::onlyParentBeneath (*this);
    if (overParent == covered)
        return;
    overParent = covered;
    setOpaque (covered);
    repaint();
}

void Indicator::paint (juce::Graphics& g)
{
    // An opaque component must fill its whole area, so the background is painted first, even if no
    // valid frame follows.
    if (overParent)
        OverParent::paintParentBeneath (*this, g);

    const auto frame = currentFrame.load();
    if (frame >= 0 && frame < (int) frames.size() && frames[(size_t) frame].isValid())
        g.drawImageAt (frames[(size_t) frame], 0, 0);
}
