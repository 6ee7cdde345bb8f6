/*
 * Builds the locations of the plug-in's settings, presets and thumbnails by joining fixed relative
 * paths to a per-user or a machine-wide base folder. Either base folder can be replaced through an
 * environment variable, which is looked up again on every call. The functions only compose paths;
 * whether a file exists is left to the caller.
 */
#include "settings/Paths.h"

#include <cstdlib>

// Must stay above the five strings built from it: globals of one source file are initialised from
// top to bottom.
const juce::String pluginFiles { "Application Support/Morlade/Tessivar/" };
const juce::String equipmentFiles { pluginFiles + "Images/Equipment/" };
const juce::String thumbFiles { pluginFiles + "Images/Thumbs/" };
const juce::String serverBackgroundFiles { pluginFiles + "Images/Servers/Backgrounds/" };
const juce::String serverConverterFiles { pluginFiles + "Images/Servers/Converters/" };
const juce::String serverLogoFiles { pluginFiles + "Images/Servers/Logos/" };

const juce::String userSettingsPath { "Application Support/Morlade/Tessivar/user.xml" };
const juce::String equipPresetsPath { "Application Support/Morlade/Tessivar/equip_presets.xml" };
const juce::String presetsPath { "Application Support/Morlade/Tessivar/presets.xml" };

namespace
{
juce::File overrideOr (const char* variable, juce::File::SpecialLocationType fallback)
{
    // An unset, empty or relative value falls through to the system folder: "tmp/x" is ignored,
    // "/tmp/x" is used.
    if (const char* value = std::getenv (variable); value != nullptr && *value != 0
                                                    && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File::getSpecialLocation (fallback);
}

bool isPlainFileName (const juce::String& name)
{
    // Refusing a leading dot also refuses "..", while "a..b" passes, since without a separator it
    // is just a name.
    if (name.isEmpty() || name.startsWithChar ('.') || name.containsAnyOf ("/\\:"))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        if (const auto c = p.getAndAdvance(); c < 0x20 || c == 0x7f)
            return false;
    return true;
}
} // namespace

namespace Paths
{
juce::File getUserLibraryFolder()
{
    return overrideOr ("TESSIVAR_USER_ROOT", juce::File::userApplicationDataDirectory);
}

juce::File getMachineLibraryFolder()
{
    return overrideOr ("TESSIVAR_MACHINE_ROOT", juce::File::commonApplicationDataDirectory);
}

juce::File getDesktopFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
}

juce::File getThumbFile (const juce::String& model)
{
    if (! isPlainFileName (model))
        return {};
    return getMachineLibraryFolder().getChildFile (thumbFiles).getChildFile (model + ".jpg");
}

juce::File getUserSettingsFile()
{
    return getUserLibraryFolder().getChildFile (userSettingsPath);
}

juce::File getEquipPresetsFile()
{
    return getUserLibraryFolder().getChildFile (equipPresetsPath);
}

juce::File getFactoryPresetsFile()
{
    return getMachineLibraryFolder().getChildFile (presetsPath);
}

juce::File getUserPresetsFile()
{
    return getUserLibraryFolder().getChildFile (presetsPath);
}
} // namespace Paths
