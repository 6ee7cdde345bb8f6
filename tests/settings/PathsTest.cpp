/*
 * Checks which folders and files the path constants and Paths functions give, comparing whole
 * juce::File values and creating nothing but temporary roots. The roots come from two environment
 * variables, TESSIVAR_USER_ROOT and TESSIVAR_MACHINE_ROOT, so a test first makes a folder, then
 * points a variable at it through a ScopedEnv, and asks Paths afterwards. The constants are
 * relative, and the same constant can be joined to either root. The environment is shared by the
 * whole process, which is why each override sits in a scope of its own or lasts until its test
 * ends.
 */
#include <gtest/gtest.h>

#include "helpers/ScopedEnv.h"
#include "settings/Paths.h"

namespace
{
// The random 64-bit number in the name keeps repeated or parallel runs out of each other's
// folders. The caller owns the folder and deletes it at the end of the test.
juce::File tempRoot (const char* name)
{
    auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("tessivar-paths-" + juce::String (name) + "-" + juce::String (juce::Random().nextInt64()));
    dir.createDirectory();
    return dir;
}
} // namespace

TEST (PathsTest, ConstantsAreRelativeFolderPathsUnderThePluginFolder)
{
    struct Case { const char* name; const juce::String& value; const char* expected; };
    const Case cases[] = {
        { "pluginFiles", pluginFiles, "Application Support/Morlade/Tessivar/" },
        { "equipmentFiles", equipmentFiles, "Application Support/Morlade/Tessivar/Images/Equipment/" },
        { "thumbFiles", thumbFiles, "Application Support/Morlade/Tessivar/Images/Thumbs/" },
        { "serverBackgroundFiles", serverBackgroundFiles, "Application Support/Morlade/Tessivar/Images/Servers/Backgrounds/" },
        { "serverConverterFiles", serverConverterFiles, "Application Support/Morlade/Tessivar/Images/Servers/Converters/" },
        { "serverLogoFiles", serverLogoFiles, "Application Support/Morlade/Tessivar/Images/Servers/Logos/" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.value, juce::String (c.expected));
        // getChildFile drops the parent when it is handed an absolute path, so an absolute
        // constant would bypass the chosen root.
        EXPECT_FALSE (juce::File::isAbsolutePath (c.value));
        EXPECT_FALSE (c.value.containsChar ('\\'));
        // Callers append a file name straight to these strings, as in thumbFiles + "x.jpg".
        // Without the last slash the name would melt into the folder's own.
        EXPECT_TRUE (c.value.endsWithChar ('/'));
    }

    EXPECT_EQ (userSettingsPath, "Application Support/Morlade/Tessivar/user.xml");
    EXPECT_EQ (equipPresetsPath, "Application Support/Morlade/Tessivar/equip_presets.xml");
    EXPECT_EQ (presetsPath, "Application Support/Morlade/Tessivar/presets.xml");
}

TEST (PathsTest, RootsFollowTheEnvironmentOnlyForAbsolutePaths)
{
    const auto user = tempRoot ("user");
    const auto machine = tempRoot ("machine");
    // The guard lives until the lambda has computed its result, so the folder is read with the
    // variable unset even when the caller's environment has it set.
    const auto realUser = [] { ScopedEnv e ("TESSIVAR_USER_ROOT", std::nullopt); return Paths::getUserLibraryFolder(); }();
    const auto realMachine = [] { ScopedEnv e ("TESSIVAR_MACHINE_ROOT", std::nullopt); return Paths::getMachineLibraryFolder(); }();

    EXPECT_EQ (realUser, juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
    EXPECT_EQ (realMachine, juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory));

    // An unset variable (nullopt) and one set to an empty string are different states of the
    // environment; both have to fall back to the real folder.
    struct Case { const char* name; std::optional<std::string> value; bool overrides; };
    const Case cases[] = {
        { "absolute", std::string (user.getFullPathName().toStdString()), true },
        { "unset", std::nullopt, false },
        { "empty", std::string(), false },
        { "relative", std::string ("relative/folder"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            ScopedEnv env ("TESSIVAR_USER_ROOT", c.value);
            EXPECT_EQ (Paths::getUserLibraryFolder(), c.overrides ? user : realUser);
        }
        {
            // The overriding row holds the user folder, so the machine folder is put in its place
            // here. The other rows go in unchanged.
            auto machineValue = c.overrides ? std::optional<std::string> (machine.getFullPathName().toStdString()) : c.value;
            ScopedEnv env ("TESSIVAR_MACHINE_ROOT", machineValue);
            EXPECT_EQ (Paths::getMachineLibraryFolder(), c.overrides ? machine : realMachine);
        }
    }

    user.deleteRecursively();
    machine.deleteRecursively();
}

TEST (PathsTest, FilesLieUnderTheirOwnRoots)
{
    const auto user = tempRoot ("user");
    const auto machine = tempRoot ("machine");
    // Two different roots are in force at once, so a file looked up under the wrong one fails the
    // comparison.
    ScopedEnv u ("TESSIVAR_USER_ROOT", user.getFullPathName().toStdString());
    ScopedEnv m ("TESSIVAR_MACHINE_ROOT", machine.getFullPathName().toStdString());

    EXPECT_EQ (Paths::getThumbFile ("UA_1176"),
               machine.getChildFile ("Application Support/Morlade/Tessivar/Images/Thumbs/UA_1176.jpg"));
    EXPECT_EQ (Paths::getUserSettingsFile(), user.getChildFile ("Application Support/Morlade/Tessivar/user.xml"));
    EXPECT_EQ (Paths::getEquipPresetsFile(), user.getChildFile ("Application Support/Morlade/Tessivar/equip_presets.xml"));
    EXPECT_EQ (Paths::getUserPresetsFile(), user.getChildFile ("Application Support/Morlade/Tessivar/presets.xml"));
    EXPECT_EQ (Paths::getFactoryPresetsFile(), machine.getChildFile ("Application Support/Morlade/Tessivar/presets.xml"));

    EXPECT_TRUE (Paths::getUserSettingsFile().isAChildOf (user));
    EXPECT_FALSE (Paths::getUserSettingsFile().isAChildOf (machine));

    // The installed artwork is joined to the machine-wide folder the same way.
    EXPECT_EQ (machine.getChildFile (equipmentFiles).getChildFile ("panel.png"),
               machine.getChildFile ("Application Support/Morlade/Tessivar/Images/Equipment/panel.png"));

    user.deleteRecursively();
    machine.deleteRecursively();
}

TEST (PathsTest, ThumbnailOfAModelThatIsNotAPlainFileNameIsNoFile)
{
    const auto machine = tempRoot ("machine");
    ScopedEnv m ("TESSIVAR_MACHINE_ROOT", machine.getFullPathName().toStdString());
    const auto thumbs = machine.getChildFile (thumbFiles);

    // A model becomes a file name, so a row is plain when its text can stand as one path
    // component. An unknown but well-formed name still gets a path, which shows that the check
    // looks at form and not at a list of models. The last row ends in the control character with
    // code 1.
    struct Case { const char* name; juce::String model; bool plain; };
    const Case cases[] = {
        { "known model", "UA_1176", true },
        { "unknown model", "NEW_MODEL_9", true },
        { "empty", "", false },
        { "parent folder", "../../../etc/passwd", false },
        { "dot dot", "..", false },
        { "hidden", ".hidden", false },
        { "slash", "a/b", false },
        { "backslash", "a\\b", false },
        { "absolute", "/etc/passwd", false },
        { "newline", "UA_1176\nx", false },
        { "nul escape", juce::String ("UA") + juce::String::charToString (1), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto thumb = Paths::getThumbFile (c.model);
        if (c.plain)
        {
            EXPECT_EQ (thumb.getParentDirectory(), thumbs);
            EXPECT_EQ (thumb.getFileName(), c.model + ".jpg");
        }
        else
        {
            // The refusal is the empty File, not a cleaned-up name: "../../../etc/passwd" does not
            // turn into "passwd.jpg" in the thumbnail folder.
            EXPECT_EQ (thumb, juce::File());
        }
    }

    machine.deleteRecursively();
}

TEST (PathsTest, DesktopFolderFollowsTheHomeFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // isAChildOf is false for the folder itself, so the home folder as the answer would fail here.
    EXPECT_TRUE (Paths::getDesktopFolder().isAChildOf (home));
}
