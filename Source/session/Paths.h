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
} // namespace Paths
