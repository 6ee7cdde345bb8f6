#include <gtest/gtest.h>

#include <cstdlib>
#include <juce_core/juce_core.h>

// The runner must keep every test away from the machine's real folders.
TEST (TestEnvironmentTest, HomeAndRootsPointAtTemporaryFolders)
{
    // The runner's temporary folder is its own too, inside the root it made beside the others.
    const juce::File temp = juce::File::getSpecialLocation (juce::File::tempDirectory).getParentDirectory();
    EXPECT_TRUE (temp.getFileName().startsWith ("tessivar-test-"));
    for (const char* name : { "HOME", "TESSIVAR_USER_ROOT", "TESSIVAR_MACHINE_ROOT" })
    {
        SCOPED_TRACE (name);
        const char* value = std::getenv (name);
        ASSERT_NE (value, nullptr);
        EXPECT_TRUE (juce::File (value).isAChildOf (temp));
        EXPECT_TRUE (juce::File (value).isDirectory());
    }
    EXPECT_TRUE (juce::File::getSpecialLocation (juce::File::userHomeDirectory).isAChildOf (temp));
}
