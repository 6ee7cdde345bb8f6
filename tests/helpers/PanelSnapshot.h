#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace tessivar::test
{
/** Renders a component off-screen into an image and writes it as a PNG into the build folder's
    "test-snapshots" (kept after the run, to be looked at). A component that paints no background
    of its own can be given the colour it stands on in the window. Returns the image. */
inline juce::Image snapshotToPng (juce::Component& component, const std::string& name,
                                  juce::Colour backdrop = juce::Colours::transparentBlack)
{
    auto image = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    if (! backdrop.isTransparent())
    {
        juce::Image under (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        juce::Graphics g (under);
        g.fillAll (backdrop);
        g.drawImageAt (image, 0, 0);
        image = under;
    }
    const auto file = juce::File (TESSIVAR_BINARY_DIR).getChildFile ("test-snapshots").getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return image;
}
} // namespace tessivar::test
