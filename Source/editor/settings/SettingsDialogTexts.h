#pragma once

/** Fixed texts of the settings dialog: the lines it logs. Tests compare them whole. */
namespace SettingsDialogText
{
// An edited custom-server field failed its check and the stored value was kept; the setting's key
// follows.
inline constexpr const char* settingRefused = " settings, refused invalid value, kept the stored one for: ";
} // namespace SettingsDialogText
