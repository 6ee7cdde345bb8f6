// The plug-in's store of decoded artwork: shared while held, emptied of what nobody uses, gone
// with its last holder, and reading a file written again anew.
#include <gtest/gtest.h>

#include "settings/ImageStore.h"

namespace
{
/** Writes a one-colour PNG of the given width. */
void writePng (const juce::File& file, int width, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, width, 4, true);
    image.clear (image.getBounds(), colour);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}
} // namespace

TEST (ImageStoreTest, SharesImagesWhileHeldAndLetsThemGo)
{
    juce::TemporaryFile temp (".png");
    const auto file = temp.getFile();
    writePng (file, 8, juce::Colours::red);

    // Unheld: every call decodes, nothing is kept.
    EXPECT_NE (ImageStore::fromFile (file).getPixelData(), ImageStore::fromFile (file).getPixelData());
    EXPECT_EQ (ImageStore::numKept(), 0);

    {
        ImageStore::Holder holder;
        auto image = ImageStore::fromFile (file);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (ImageStore::fromFile (file).getPixelData(), image.getPixelData()) << "decoded once, shared";
        EXPECT_FALSE (ImageStore::fromFile (file.getSiblingFile ("missing.png")).isValid());
        EXPECT_EQ (ImageStore::numKept(), 1) << "nothing is kept for a missing file";

        // Written again (new artwork installed): read anew.
        juce::Thread::sleep (1100); // file times may count whole seconds
        writePng (file, 16, juce::Colours::blue);
        const auto rewritten = ImageStore::fromFile (file);
        EXPECT_EQ (rewritten.getWidth(), 16);

        // Only what somebody still uses stays.
        ImageStore::releaseUnused();
        EXPECT_EQ (ImageStore::numKept(), 2);
        image = {};
        ImageStore::releaseUnused();
        EXPECT_EQ (ImageStore::numKept(), 1);
        EXPECT_EQ (ImageStore::fromFile (file).getPixelData(), rewritten.getPixelData());
    }
    EXPECT_EQ (ImageStore::numKept(), 0) << "the store goes with its last holder";
}
