/*
 * Turns a path or a block of memory into an image and divides it into views for painting. A
 * control first calls a loader, then cut for a strip or offHalf and onHalf for a two-state
 * picture. Failure travels along as an invalid image, so it is tested when drawing.
 */
#include "panels/frames/FilmStrip.h"

#include "settings/ImageStore.h"
#include "settings/Paths.h"

namespace FilmStrip
{
juce::Image loadInstalled (const juce::String& imagePath)
{
    const auto file = Paths::getMachineLibraryFolder().getChildFile (equipmentFiles + imagePath);
    if (! file.existsAsFile())
        return {};
    return ImageStore::fromFile (file);
}

juce::Image loadEmbedded (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    return ImageStore::fromMemory (data, size);
}

std::vector<juce::Image> cut (const juce::Image& strip, int numFrames, int& frameWidth, int& frameHeight)
{
    numFrames = juce::jmax (1, numFrames);
    frameWidth = strip.isValid() ? strip.getWidth() : 0;
    // Integer division: 100 rows in 3 frames give 33 rows each, and row 99 is left over.
    frameHeight = strip.isValid() ? strip.getHeight() / numFrames : 0;

    std::vector<juce::Image> frames;
    frames.reserve ((size_t) numFrames);
    // An invalid strip still yields numFrames entries, so indices below that count stay in range.
    for (int i = 0; i < numFrames; ++i)
        frames.push_back (frameHeight > 0 ? strip.getClippedImage ({ 0, i * frameHeight, frameWidth, frameHeight })
                                          : juce::Image());
    return frames;
}

juce::Image offHalf (const juce::Image& image)
{
    if (! image.isValid() || image.getHeight() / 2 == 0)
        return {};
    return image.getClippedImage ({ 0, 0, image.getWidth(), image.getHeight() / 2 });
}

juce::Image onHalf (const juce::Image& image)
{
    if (! image.isValid() || image.getHeight() / 2 == 0)
        return {};
    const auto half = image.getHeight() / 2;
    return image.getClippedImage ({ 0, half, image.getWidth(), half });
}

void applyDisabledLook (juce::Component& control)
{
    const auto alpha = control.isEnabled() ? 1.0f : 0.5f; // isEnabled() includes the parents
    if (control.getAlpha() != alpha)
        control.setAlpha (alpha);
}
} // namespace FilmStrip
