#pragma once

/** Fixed log texts of the user settings, the secret store, the service configuration and the
    server list. Every log line is written with one leading blank; these constants hold the text
    without it. Tests compare against the same constants. */
namespace SettingsTexts
{
// UserSettings
inline constexpr const char* usingLatest = "userSettings, using latest user.xml version";
inline constexpr const char* migrated = "userSettings, user.xml updated to include server info";
inline constexpr const char* createdFromDefaults = "userSettings, user.xml created from defaults";
inline constexpr const char* presetsCreateFailed = "equip settings, error, could not create new presets file";
inline constexpr const char* presetsWriteFailed = "user settings, error, could not write to new presets file";
inline constexpr const char* createFailed = "user settings, error, could not create file";
inline constexpr const char* writeFailed = "user settings, error, could not write to file";
inline constexpr const char* passwordMoved = "user settings, password moved to the secret store";
inline constexpr const char* passwordNotProtected =
    "user settings, no secret store reachable, the password is kept in user.xml, not protected";

// Updates of files other processes write too
inline constexpr const char* fileLockFailed = "files, could not lock, writing without the lock: ";
inline constexpr const char* unreadableKept = "files, error, unreadable when read again before writing, kept aside: ";
inline constexpr const char* unreadableStays = "files, error, unreadable and could not be kept aside, not written: ";

// ServiceConfig
inline constexpr const char* serviceBadHost = "service configuration, invalid host, using the default: ";
inline constexpr const char* serviceBadCredential =
    "service configuration, server list credential ignored, it has no colon";
inline constexpr const char* serviceBadSite = "service configuration, site ignored: ";
inline constexpr const char* serviceBadEquipmentSite = "service configuration, equipment maker's site ignored, not a host name: ";

// ServerList
inline constexpr const char* foundServer = "serverList, website found server: ";
inline constexpr const char* skipping = "Skipping ";
inline constexpr const char* unknownServer = "Unknown Server ";
inline constexpr const char* exceptionPrefix = "exception: ";
inline constexpr const char* threadComplete = " thread complete";
inline constexpr const char* serverIndexRefused = "serverList, server index outside the list, ignored: ";
} // namespace SettingsTexts
