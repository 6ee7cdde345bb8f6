#pragma once

/** Fixed texts of the window's top panel: what its boxes say, the two notices the editor hands
    it about a recalled rack preset, and its log lines. Compared as whole texts. */

namespace TopText
{
// Notices the editor hands the panel directly (never broadcast by the Session).
inline constexpr const char* presetRecallNotAvailable = "preset recall, equipment not available";
inline constexpr const char* presetRecallNoCredits = "preset recall, not enough credits";

// Message boxes: every one carries the warning icon and this title.
inline constexpr const char* boxTitle = "Error";
inline constexpr const char* missingEmail = "Missing email address";
inline constexpr const char* missingPassword = "Missing password";
inline constexpr const char* authTimeout = "Authentication timeout, cannot access website";
inline constexpr const char* invalidEmail = "Authentication failed, invalid email";
inline constexpr const char* unknownUser = "Unknown user, check email";
inline constexpr const char* invalidPassword = "Authentication failed, invalid password";
inline constexpr const char* unknownError = "Authentication failed, unknown error";
inline constexpr const char* configError = "Configuration file error, reinstall plugin";
inline constexpr const char* audioServerFail = "Connection failed, possible firewall or VPN issue";
inline constexpr const char* pluginUpdate =
    "Plugin update is required to access the server, visit the download page on the website";
inline constexpr const char* channelCount = "Invalid number of channels, try using plugin on a different track";
inline constexpr const char* presetNotAvailable = "One or more devices in this preset are not currently available";
inline constexpr const char* presetNoCredits = "Not enough credits to use this preset";
inline constexpr const char* fileChannels =
    "File channel format does not match plugin channel count, insert plugin on a different track";
inline constexpr const char* fileFormat = "Invalid wav file format, possibly wrong sample format";

// Log lines (the logger adds the time; these go after a leading blank).
inline constexpr const char* connectPressed = "connect button pressed, isConnected: ";
inline constexpr const char* passwordEdited = "session, password";
inline constexpr const char* connectAwaitsPassword = "connect waits for the stored password";
inline constexpr const char* resetFailed = "exception: ";

// Captions.
inline constexpr const char* emailCaption = "Email: ";
inline constexpr const char* passwordCaption = "Password: ";
inline constexpr const char* serverCaption = "Rack: ";
inline constexpr const char* bufferCaption = "Buffer";
inline constexpr const char* formatCaption = "Transmit Format";
inline constexpr const char* connect = "Connect";
inline constexpr const char* disconnect = "Disconnect";
inline constexpr const char* clear = "Clear";
inline constexpr const char* reset = "Reset";
inline constexpr const char* preferences = "Pref...";
inline constexpr const char* settingsTitle = "Settings";
inline constexpr const char* graphTitle = "Buffer History";
inline constexpr const char* underflow = "Underflow";
} // namespace TopText
