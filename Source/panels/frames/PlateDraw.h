#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing a panel's plate (a background image as large as the panel) under a small clip. The
    software renderer sizes its work by the image it is handed, not by the clip: a whole plate
    drawn for a meter's few changed rows costs as much as drawing the whole plate. [message] */
namespace PlateDraw
{
/** Draws `image` with its top left at (x, y), as Graphics::drawImageAt does, but hands the
    renderer only the part of it that the clip can show. */
void drawAt (juce::Graphics& g, const juce::Image& image, int x, int y);
} // namespace PlateDraw
