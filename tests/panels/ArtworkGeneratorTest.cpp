// The stand-in artwork: every image the manifests list exists at its size, compiled in or
// installed, and every frame of every strip reads back its image's tag and its own number (an
// installed front plate in each of its corners too).
#include <gtest/gtest.h>

#include "Artwork.h"
#include "helpers/ArtworkProbe.h"
#include "panels/frames/FilmStrip.h"

using namespace tessivar::test;

namespace
{
struct ManifestRow
{
    juce::String manifest, path, kind;
    int frames = 0, width = 0, height = 0;
};

std::vector<ManifestRow> readManifest (const juce::File& file)
{
    std::vector<ManifestRow> rows;
    juce::StringArray lines;
    file.readLines (lines);
    for (auto line : lines)
    {
        line = line.upToFirstOccurrenceOf ("#", false, false).trim();
        if (line.isEmpty())
            continue;
        auto parts = juce::StringArray::fromTokens (line, " \t", "");
        parts.removeEmptyStrings();
        if (parts.size() < 5)
        {
            ADD_FAILURE() << file.getFileName() << ": short row " << line;
            continue;
        }
        rows.push_back ({ file.getFileName(), parts[0], parts[1], parts[2].getIntValue(), parts[3].getIntValue(), parts[4].getIntValue() });
    }
    return rows;
}

std::vector<ManifestRow> installedRows()
{
    std::vector<ManifestRow> rows;
    for (const auto* folder : { "/tools/artwork/installed", "/tests/artwork" })
        for (const auto& file : juce::File (juce::String (TESSIVAR_SOURCE_DIR) + folder)
                                    .findChildFiles (juce::File::findFiles, false, "*.txt"))
            for (auto& row : readManifest (file))
                rows.push_back (row);
    return rows;
}

/** Checks one image against its row: size, halves, and the code of every frame. Returns the
    number of frames read back. */
int checkImage (const ManifestRow& row, const juce::Image& image, bool installed)
{
    SCOPED_TRACE ((row.manifest + ": " + row.path).toStdString());
    if (! image.isValid())
    {
        ADD_FAILURE() << "missing or undecodable";
        return 0;
    }
    EXPECT_EQ (image.getWidth(), row.width);
    EXPECT_EQ (image.getHeight(), row.frames * row.height);
    if (row.kind == "switch")
    {
        EXPECT_EQ (image.getHeight() % 2, 0);
    }
    if (row.kind == "bar" || row.kind == "icon")
        return 0; // plain gradients and icon shapes carry no code

    int read = 0;
    for (int f = 0; f < row.frames; ++f)
    {
        // An installed front plate carries its code in its corners too.
        const juce::Rectangle<int> frame (0, f * row.height, row.width, row.height);
        const auto cells = installed && row.kind == "plate" ? plateCodeCells (frame) : std::vector<juce::Rectangle<int>> { frame };
        for (const auto& cell : cells)
            EXPECT_EQ (readFrameCode (image, cell), (FrameCode { artworkTag (row.path), f })) << "frame " << f << " at " << cell.toString();
        read += readFrameCode (image, frame).has_value() ? 1 : 0;
    }
    return read;
}
} // namespace

TEST (ArtworkGeneratorTest, EveryInstalledImageHasItsSizeAndReadsBackEveryFrame)
{
    ASSERT_TRUE (installTestArtwork());
    const auto images = Paths::getMachineLibraryFolder().getChildFile (pluginFiles + "Images");
    const auto rows = installedRows();
    ASSERT_GE (rows.size(), 50u);
    int frames = 0;
    for (const auto& row : rows)
    {
        const auto file = images.getChildFile (row.path);
        frames += checkImage (row, juce::ImageFileFormat::loadFrom (file), true);
    }
    EXPECT_GT (frames, 0);

    // One thumbnail per model, where the rack strip looks for it.
    for (const auto& model : { "UA_1176", "LYNX_LOOP", "RND_MBC" })
        EXPECT_TRUE (Paths::getThumbFile (model).existsAsFile()) << model;
}

TEST (ArtworkGeneratorTest, EveryCompiledInImageHasItsSizeAndReadsBackEveryFrame)
{
    const auto rows = readManifest (juce::File (juce::String (TESSIVAR_SOURCE_DIR) + "/tools/artwork/embedded.txt"));
    ASSERT_EQ (rows.size(), 16u);
    for (const auto& row : rows)
    {
        int size = 0;
        const auto name = row.path.replaceCharacter ('.', '_');
        const auto* data = Artwork::getNamedResource (name.toRawUTF8(), size);
        ASSERT_NE (data, nullptr) << name;
        checkImage (row, FilmStrip::loadEmbedded (data, size), false);
    }

    // The sizes the window code relies on.
    struct Size { const void* data; int size; int width, height; };
    const Size sizes[] = {
        { Artwork::mix_knob_90f_png, Artwork::mix_knob_90f_pngSize, 50, 4590 },
        { Artwork::fader_120f_png, Artwork::fader_120f_pngSize, 20, 24360 },
        { Artwork::in_out_switch_png, Artwork::in_out_switch_pngSize, 32, 56 },
        { Artwork::link_switch_png, Artwork::link_switch_pngSize, 50, 58 },
        { Artwork::view_switch_png, Artwork::view_switch_pngSize, 62, 50 },
        { Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, 4, 53 },
        { Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, 5, 186 },
        { Artwork::logo_png, Artwork::logo_pngSize, 337, 118 },
        { Artwork::window_background_jpg, Artwork::window_background_jpgSize, 1230, 720 },
    };
    for (const auto& s : sizes)
    {
        const auto image = FilmStrip::loadEmbedded (s.data, s.size);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (s.width, s.height));
    }
    EXPECT_TRUE (FilmStrip::loadEmbedded (Artwork::logo_png, Artwork::logo_pngSize).hasAlphaChannel());
}
