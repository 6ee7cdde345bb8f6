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

// Copies that must never replace a file: streamed byte for byte, the first free name taken, also
// when a file of that name appears while the copy runs, and nothing left behind on a failure.
TEST_F (AtomicFileWriterTest, ACopyTakesTheFirstFreeNameAndReplacesNothing)
{
    const auto source = folder.getChildFile ("source.bin");
    std::vector<unsigned char> bytes (200000); // more than one buffer of the copy
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (unsigned char) (i * 13 + i / 251);
    ASSERT_TRUE (source.replaceWithData (bytes.data(), bytes.size()));
    auto numbered = [] (int attempt) { return attempt == 1 ? juce::String ("out.wav") : "out (" + juce::String (attempt) + ").wav"; };
    auto sameAsSource = [&] (const juce::File& f) {
        juce::MemoryBlock read;
        return f.loadFileAsData (read) && read.getSize() == bytes.size()
               && std::memcmp (read.getData(), bytes.data(), bytes.size()) == 0;
    };

    const auto first = AtomicFileWriter::copyToNewFile (source, folder, numbered);
    EXPECT_EQ (first, folder.getChildFile ("out.wav"));
    EXPECT_TRUE (sameAsSource (first));
    EXPECT_EQ (fileMode (first), 0644);

    // The first name taken by a user's file, the second appearing while the copy is named.
    ASSERT_TRUE (first.replaceWithText ("the user's own"));
    const auto raced = folder.getChildFile ("out (2).wav");
    const auto third = AtomicFileWriter::copyToNewFile (source, folder, [&] (int attempt) {
        if (attempt == 2)
            raced.replaceWithText ("appeared meanwhile");
        return numbered (attempt);
    });
    EXPECT_EQ (third, folder.getChildFile ("out (3).wav"));
    EXPECT_TRUE (sameAsSource (third));
    EXPECT_EQ (first.loadFileAsString(), "the user's own");
    EXPECT_EQ (raced.loadFileAsString(), "appeared meanwhile");
    const juce::StringArray kept { "source.bin", "out.wav", "out (2).wav", "out (3).wav" };
    EXPECT_TRUE (strays (kept).isEmpty()) << strays (kept).joinIntoString (", ");

    struct Failure
    {
        const char* name;
        juce::File source, folder;
        AtomicFileWriter::NameSource nameFor;
    };
    const Failure failures[] = {
        { "every name taken", source, folder, [] (int) { return juce::String ("out.wav"); } },
        { "a name that leaves the folder", source, folder, [] (int) { return juce::String ("../escaped.wav"); } },
        { "a name with a folder in it", source, folder, [] (int) { return juce::String ("sub/out.wav"); } },
        { "no such source", folder.getChildFile ("missing.bin"), folder, numbered },
        { "a folder as source", folder, folder, numbered },
        { "no such folder", source, folder.getChildFile ("gone"), numbered },
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE (f.name);
        EXPECT_EQ (AtomicFileWriter::copyToNewFile (f.source, f.folder, f.nameFor, 5), juce::File());
        EXPECT_TRUE (strays (kept).isEmpty()) << strays (kept).joinIntoString (", ");
        EXPECT_FALSE (folder.getParentDirectory().getChildFile ("escaped.wav").exists());
    }
}
