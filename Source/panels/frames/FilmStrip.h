#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/** Loading and cutting of the images the panels' controls, meters and lamps are drawn from.
    Installed images are named by a path relative to the equipment image folder (the model id,
    a slash and the file name) under the machine-wide Library folder; embedded images are
    encoded data compiled into the plug-in. Both go through the framework's image cache, so
    elements naming the same image share one decoded copy; frames and halves are sub-images
    sharing its pixels. A missing or undecodable image gives an invalid image, and every frame or
    half cut from it is invalid too. [message] */
namespace FilmStrip
{
/** The installed image at equipmentFiles + imagePath under the machine-wide folder. [message] */
juce::Image loadInstalled (const juce::String& imagePath);

/** The image decoded from `size` bytes at `data`. [message] */
juce::Image loadEmbedded (const void* data, int size);

/** N frames of equal height, frame 0 at the top; rows left over below the last frame are never
    shown. Sets frameWidth and frameHeight (0 for an invalid image). [message] */
std::vector<juce::Image> cut (const juce::Image& strip, int numFrames, int& frameWidth, int& frameHeight);

/** The upper half (off) of a two-state image. [message] */
juce::Image offHalf (const juce::Image& image);

/** The lower half (on) of a two-state image. [message] */
juce::Image onHalf (const juce::Image& image);

/** Gives a control its disabled look: opacity 0.5 while it or any parent is disabled, else 1.
    Changing the opacity repaints the control. [message] */
void applyDisabledLook (juce::Component& control);
} // namespace FilmStrip
