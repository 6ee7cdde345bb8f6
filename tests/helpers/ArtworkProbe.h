#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "settings/Paths.h"

namespace tessivar::test
{
/** What a frame-coded stand-in image carries at the centre of each frame (see
    tools/artwork/artwork.py): the image's tag and the frame's number. */
struct FrameCode
{
    int tag = 0;
    int frame = 0;
    bool operator== (const FrameCode& other) const { return tag == other.tag && frame == other.frame; }
};

inline std::ostream& operator<< (std::ostream& os, const FrameCode& c)
{
    return os << "{tag " << c.tag << ", frame " << c.frame << "}";
}

/** The tag the generator gives the image at this path (its manifest path): FNV-1a, 1..4095. */
inline int artworkTag (const juce::String& path)
{
    std::uint32_t h = 0x811C9DC5u;
    for (auto* p = path.toRawUTF8(); *p != 0; ++p)
    {
        h ^= (std::uint8_t) *p;
        h *= 0x01000193u;
    }
    return (int) (h % 4095u) + 1;
}

/** The manifest path of an installed equipment image named as the controls name it. */
inline juce::String equipmentTag (const juce::String& imagePath) { return "Equipment/" + imagePath; }

/** Half the side of the code block the generator draws in a frame of this size. */
inline int codeBlockHalf (int width, int height) { return juce::jlimit (1, 8, juce::jmin (width, height) / 4); }

/** Where a front plate of the stand-in artwork carries its code, each as the rectangle whose
    centre readFrameCode reads: the plate itself (its centre), then a 32-pixel cell in each corner,
    four pixels in (none on a plate too small for four). */
inline std::vector<juce::Rectangle<int>> plateCodeCells (juce::Rectangle<int> plate)
{
    constexpr int cell = 32, inset = 4;
    std::vector<juce::Rectangle<int>> cells { plate };
    if (plate.getWidth() < 2 * (cell + inset) || plate.getHeight() < 2 * (cell + inset))
        return cells;
    for (const auto x : { plate.getX() + inset, plate.getRight() - inset - cell })
        for (const auto y : { plate.getY() + inset, plate.getBottom() - inset - cell })
            cells.push_back ({ x, y, cell, cell });
    return cells;
}

/** The square a frame's code block fills within `frame` (unscaled). */
inline juce::Rectangle<int> codeBlockArea (juce::Rectangle<int> frame)
{
    const auto s = codeBlockHalf (frame.getWidth(), frame.getHeight());
    return { frame.getX() + frame.getWidth() / 2 - s, frame.getY() + frame.getHeight() / 2 - s, 2 * s, 2 * s };
}

/** Reads the code of the frame drawn over `frame` (the frame's rectangle within the snapshot)
    back; `scale` is the factor the frame was drawn at (1 unscaled). Empty when the block is
    transparent there. Each channel carries four bits in steps of 16, so a JPEG decode or a
    blend at half opacity still reads back. */
inline std::optional<FrameCode> readFrameCode (const juce::Image& snapshot, juce::Rectangle<int> frame, float scale = 1.0f)
{
    const auto width = juce::roundToInt ((float) frame.getWidth() / scale);
    const auto height = juce::roundToInt ((float) frame.getHeight() / scale);
    const auto s = (float) codeBlockHalf (width, height);
    const auto cx = (float) frame.getX() + ((float) (width / 2) + 0.5f) * scale;
    const auto cy = (float) frame.getY() + (float) (height / 2) * scale;
    auto read = [&] (float y) -> std::optional<int>
    {
        const auto colour = snapshot.getPixelAt ((int) std::floor (cx), (int) std::floor (y));
        if (colour.getAlpha() < 32)
            return std::nullopt;
        return (colour.getRed() / 16) << 8 | (colour.getGreen() / 16) << 4 | (colour.getBlue() / 16);
    };
    const auto tag = read (cy - s * 0.5f * scale);
    const auto number = read (cy + s * 0.5f * scale);
    if (! tag || ! number)
        return std::nullopt;
    return FrameCode { *tag, *number };
}

/** Copies the stand-in installed artwork the build generated for the tests into the test
    process's temporary machine-wide folder (TESSIVAR_MACHINE_ROOT), once per process. */
inline bool installTestArtwork()
{
    static const bool done = []
    {
        const juce::File source (juce::String (TESSIVAR_BINARY_DIR) + "/artwork/test-machine/" + pluginFiles + "Images");
        const auto target = Paths::getMachineLibraryFolder().getChildFile (pluginFiles + "Images");
        return source.isDirectory() && source.copyDirectoryTo (target);
    }();
    return done;
}

/** Saves a snapshot as build/test-renders/<name>.png for a person to look at. */
inline void saveRender (const juce::Image& image, const juce::String& name)
{
    const juce::File file (juce::String (TESSIVAR_BINARY_DIR) + "/test-renders/" + name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A snapshot of a component and its children on a transparent background. */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}
} // namespace tessivar::test
