// The one writer of whole files: new content in one step, owner-only, and a failure that leaves
// the old file and no temporary file behind.
#include <gtest/gtest.h>

#include "helpers/SettingsFixture.h"
#include "settings/AtomicFileWriter.h"

#include <cstring>
#include <sys/stat.h>
#include <vector>

using tessivar::test::SettingsFixture;

namespace
{
class AtomicFileWriterTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        folder = Paths::getUserLibraryFolder().getChildFile ("Application Support/writer");
        ASSERT_TRUE (folder.createDirectory());
    }

    /** Every file in the folder but the named ones (temporary files left behind). */
    juce::StringArray strays (const juce::StringArray& expected) const
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
            if (! expected.contains (f.getFileName()))
                names.add (f.getFileName());
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
            names.add (f.getFileName());
        return names;
    }

    juce::File folder;
};
} // namespace

TEST_F (AtomicFileWriterTest, WritesNewAndReplacesOldContentForTheOwnerOnly)
{
    const auto target = folder.getChildFile ("presets.xml");
    struct Case
    {
        const char* name;
        const char* before; // nullptr: no file yet
        int modeBefore;
        juce::String text;
    };
    const Case cases[] = {
        { "new file", nullptr, 0, "<presets/>\r\n" },
        { "longer than before", "<a/>", 0644, juce::String::repeatedString ("x", 100000) },
        { "shorter than before", "a much longer old content", 0666, "b" },
        { "empty", "old", 0600, "" },
        { "not ASCII", "old", 0600, juce::String (juce::CharPointer_UTF8 ("gr\xc3\xbc\xc3\x9f")) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        target.deleteFile();
        if (c.before != nullptr)
        {
            ASSERT_TRUE (target.replaceWithText (c.before));
            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), (mode_t) c.modeBefore), 0);
        }

        ASSERT_TRUE (AtomicFileWriter::writeText (target, c.text));
        EXPECT_EQ (target.loadFileAsString(), c.text);
        EXPECT_EQ (fileMode (target), 0600);
        EXPECT_TRUE (strays ({ "presets.xml" }).isEmpty()) << strays ({ "presets.xml" }).joinIntoString (", ");
    }
}

TEST_F (AtomicFileWriterTest, BinaryDataArrivesByteForByte)
{
    const auto target = folder.getChildFile ("take.wav");
    std::vector<unsigned char> bytes (70000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char) (i * 7);

    ASSERT_TRUE (AtomicFileWriter::writeData (target, bytes.data(), bytes.size()));
    juce::MemoryBlock read;
    ASSERT_TRUE (target.loadFileAsData (read));
    ASSERT_EQ (read.getSize(), bytes.size());
    EXPECT_EQ (std::memcmp (read.getData(), bytes.data(), bytes.size()), 0);
}

TEST_F (AtomicFileWriterTest, AFailedWriteLeavesWhatWasThereAndNoTemporaryFile)
{
    // A folder in the target's place: the rename fails after the new content was written.
    const auto blocked = folder.getChildFile ("user.xml");
    ASSERT_TRUE (blocked.getChildFile ("inside").createDirectory());
    EXPECT_FALSE (AtomicFileWriter::writeText (blocked, "<user/>"));
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_TRUE (blocked.getChildFile ("inside").isDirectory());
    EXPECT_TRUE (strays ({ "user.xml" }).isEmpty()) << strays ({ "user.xml" }).joinIntoString (", ");

    // No folder for the target: nothing is made.
    const auto nowhere = folder.getChildFile ("missing/user.xml");
    EXPECT_FALSE (AtomicFileWriter::writeText (nowhere, "<user/>"));
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
}
