#pragma once

#include "offline/OfflineTexts.h"
#include "protocol/ProtocolTexts.h"

/** Fixed texts of the session subsystem: the action texts that the Session broadcasts to the
    user interface, the action texts of the offline engine that it acts on, and the error and log
    texts that callers and tests compare. Listeners compare whole texts. */

namespace SessionText
{
// Broadcasts of the Session to the user interface.
inline constexpr const char* settingsUpdated = "settings updated";
inline constexpr const char* serverUpdated = "server updated";
inline constexpr const char* fileLoadFail = "file load fail";
inline constexpr const char* fileLoadFailFormat = "file load fail - format";
inline constexpr const char* connectFailAuthTimeout = "connect fail, auth timeout";
inline constexpr const char* connectFailInvalidEmail = "connect fail, invalid email";
inline constexpr const char* connectFailUnknownUser = "connect fail, unknown user";
inline constexpr const char* connectFailInvalidPassword = "connect fail, invalid password";
inline constexpr const char* connectFailUnknownError = "connect fail, unknown error";
inline constexpr const char* connectFailConfigError = "connect fail, config error";
inline constexpr const char* connectFailAudioServer = "connect fail, audio server";
inline constexpr const char* serverEquipListUpdated = "server equip list updated";
inline constexpr const char* serverConnected = "server connected";
inline constexpr const char* invalidPluginVersion = "invalid plugin version";
inline constexpr const char* invalidChannelCount = "invalid channel count";
inline constexpr const char* receivedConfig = "received config";
inline constexpr const char* serverUnderflow = "server underflow";
inline constexpr const char* serverDisconnected = "server disconnected";
inline constexpr const char* sessionReset = "session reset";
inline constexpr const char* clientUnderflow = "client underflow";

// Log texts (written with one leading blank).
/** The custom server target failed its check at a connection attempt; the refused key follows. */
inline constexpr const char* customTargetRefused = "connect fail, config error, invalid custom server setting: ";

// The offline engine's notices, passed on word for word once the Session has acted on them.
inline constexpr const char* captureStart = OfflineText::captureStart;
inline constexpr const char* captureStop = OfflineText::captureStop;
inline constexpr const char* processingStart = OfflineText::processingStart;
inline constexpr const char* processingStop = OfflineText::processingStop;

// Log texts that tests look for.
/** Followed by the return channel and ", samples: " with the count dropped; once per episode. */
inline constexpr const char* clientUnderflowOver = "client underflow over, samples missing: ";
/** Followed by the return channel and ", samples: " with the count dropped as it arrived; once
    per fault, a second after its last drop. */
inline constexpr const char* returnBeyondInputDropped = "return audio that answers no input, dropped and what waited to play silenced, chan: ";
inline constexpr const char* returnSurplusDropped = "return stream ahead of the input, surplus dropped, chan: ";

/** Every broadcast text above; nothing else is ever broadcast by the Session. */
inline constexpr const char* allBroadcasts[] = {
    settingsUpdated, serverUpdated, fileLoadFail, fileLoadFailFormat, connectFailAuthTimeout,
    connectFailInvalidEmail, connectFailUnknownUser, connectFailInvalidPassword,
    connectFailUnknownError, connectFailConfigError, connectFailAudioServer,
    serverEquipListUpdated, serverConnected, invalidPluginVersion, invalidChannelCount,
    receivedConfig, serverUnderflow, serverDisconnected, sessionReset, clientUnderflow,
    captureStart, captureStop, processingStart, processingStop,
};
} // namespace SessionText

