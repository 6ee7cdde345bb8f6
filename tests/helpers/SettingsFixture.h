/*
 * Deletes both Application Support folders before and after each test, and helps the test write,
 * read and inspect settings files in between. The deletion is real, so the library roots must
 * already point at temporary folders when SetUp runs. Since the folders are gone by then, writing
 * the user file first creates its parent again.
 */
#pragma once

#include "settings/Paths.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace tessivar::test
{
/** Starts every test with empty user and machine-wide plug-in folders (under the temporary roots
    the test runner set up), and offers the settings file's path and contents. */
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override { wipe(); }
    void TearDown() override { wipe(); }

    static void wipe()
    {
        Paths::getUserLibraryFolder().getChildFile ("Application Support").deleteRecursively();
        Paths::getMachineLibraryFolder().getChildFile ("Application Support").deleteRecursively();
    }

    static juce::File userFile() { return Paths::getUserLibraryFolder().getChildFile (userSettingsPath); }
    static juce::File presetsFile() { return Paths::getUserLibraryFolder().getChildFile (equipPresetsPath); }

    static void writeUserFile (const juce::String& text)
    {
        // A failed ASSERT leaves only this helper; the calling test records the failure and runs
        // on.
        ASSERT_TRUE (userFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (userFile().replaceWithText (text));
    }

    static std::unique_ptr<juce::XmlElement> readUserFile() { return juce::parseXML (userFile()); }

    static int fileMode (const juce::File& f)
    {
        struct stat st {};
        if (::stat (f.getFullPathName().toRawUTF8(), &st) != 0)
            return -1;
        // The mask drops the file type, so 0100600 comes back as 0600.
        return static_cast<int> (st.st_mode & 0777);
    }

    static juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }
};
} // namespace tessivar::test
