#pragma once

#include <juce_core/juce_core.h>

/** Relative paths of the plug-in's own folder and of the installed artwork, and the base folders
    they are joined to. Every path is relative, uses forward slashes and ends in a slash. */

extern const juce::String pluginFiles;
extern const juce::String equipmentFiles;
extern const juce::String thumbFiles;
extern const juce::String serverBackgroundFiles;
extern const juce::String serverConverterFiles;
extern const juce::String serverLogoFiles;

/** Relative paths of the user's own files, under getUserLibraryFolder(). */
extern const juce::String userSettingsPath;   // "Application Support/Morlade/Tessivar/user.xml"
extern const juce::String equipPresetsPath;   // "Application Support/Morlade/Tessivar/equip_presets.xml"
extern const juce::String presetsPath;        // "Application Support/Morlade/Tessivar/presets.xml"

namespace Paths
{
/** The user's application-data folder (the user's Library folder on macOS, ~/.config on Linux).
    The environment variable TESSIVAR_USER_ROOT replaces it; tests use that to stay out of the
    real folders. [any] */
juce::File getUserLibraryFolder();

/** The machine-wide application-data folder (/Library on macOS, /opt on Linux), where the
    artwork and the factory presets are installed. TESSIVAR_MACHINE_ROOT replaces it. [any] */
juce::File getMachineLibraryFolder();

/** The user's desktop, where the log file goes by default. [any] */
juce::File getDesktopFolder();

/** The thumbnail of a unit's model: the model id and ".jpg" in thumbFiles under the
    machine-wide folder. A model id that is not a plain file name (empty, with a path
    separator, starting with a dot or holding a control character) gives no file, so that a
    server's text never reaches outside the thumbnail folder. [any] */
juce::File getThumbFile (const juce::String& model);

/** The user settings file, "user.xml" under the user's folder. [any] */
juce::File getUserSettingsFile();

/** The file written when older settings are migrated, under the user's folder. [any] */
juce::File getEquipPresetsFile();

/** The factory presets, "presets.xml" under the machine-wide folder. [any] */
juce::File getFactoryPresetsFile();

/** The user's own presets, "presets.xml" under the user's folder. [any] */
juce::File getUserPresetsFile();
} // namespace Paths
