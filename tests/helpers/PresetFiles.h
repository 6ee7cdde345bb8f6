#pragma once

#include "helpers/ScopedEnv.h"
#include "settings/Paths.h"

#include <juce_core/juce_core.h>

namespace tessivar::test
{
/** Points the user and machine-wide roots at two fresh folders of their own (inside the test
    run's temporary root) for its lifetime, so that the preset store of panels built meanwhile
    reads and writes a pair of preset files that no other case of the test shares (the process
    keeps one store per pair of paths). Lives on a test's stack; message thread. */
class PresetFolders
{
public:
    explicit PresetFolders (const juce::String& caseName)
        : root (Paths::getUserLibraryFolder().getSiblingFile ("preset-cases").getChildFile (caseName)),
          user ("TESSIVAR_USER_ROOT", root.getChildFile ("user").getFullPathName().toStdString()),
          machine ("TESSIVAR_MACHINE_ROOT", root.getChildFile ("machine").getFullPathName().toStdString())
    {
        root.deleteRecursively();
        root.getChildFile ("user").createDirectory();
        root.getChildFile ("machine").createDirectory();
    }

    static juce::File userFile() { return Paths::getUserPresetsFile(); }
    static juce::File factoryFile() { return Paths::getFactoryPresetsFile(); }

    static void writeUser (const juce::String& text) { write (userFile(), text); }
    static void writeFactory (const juce::String& text) { write (factoryFile(), text); }

    /** Installs the stand-in factory preset file that the build put into the test machine root. */
    static bool installStandInFactory()
    {
        const juce::File source (juce::String (TESSIVAR_BINARY_DIR) + "/artwork/test-machine/" + presetsPath);
        factoryFile().getParentDirectory().createDirectory();
        return source.existsAsFile() && source.copyFileTo (factoryFile());
    }

    static void write (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    }

    const juce::File root;

private:
    ScopedEnv user, machine;
};
} // namespace tessivar::test
