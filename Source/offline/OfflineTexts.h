#pragma once

/** Fixed texts of the offline engine: the action texts it broadcasts (the Session acts on the
    first group and ignores the second) and its log lines (each begins with a blank where it is
    written). Shared by the engine, its listeners and the tests. */
namespace OfflineText
{
inline constexpr const char* captureStart = "capture start";
inline constexpr const char* loadStart = "load start";
inline constexpr const char* processingStart = "processing start";
inline constexpr const char* captureStop = "capture stop";
inline constexpr const char* processingStop = "processing stop";
inline constexpr const char* loadFailedCount = "load failed - count";
inline constexpr const char* loadFailedFormat = "load failed - format";

inline constexpr const char* offlineConnected = "offline connected";
inline constexpr const char* offlineDisconnected = "offline disconnected";
inline constexpr const char* waitForCaptureComplete = "wait for capture complete";
inline constexpr const char* loadingAudio = "loading audio";
inline constexpr const char* batchDone = "batch done";
inline constexpr const char* offlineError = "offline error"; // a capture could not be prepared

// Log lines
inline constexpr const char* receivedEvent = "offline, received event: ";
inline constexpr const char* newState = "offline, new state: ";
inline constexpr const char* sendCmd = "offline, send cmd: ";
inline constexpr const char* sendCmdUnknown = "offline, send cmd, unknown cmd";
inline constexpr const char* sendCmdFailed = "offline, send cmd failed, dropping the connection: ";
inline constexpr const char* resetPrefix = "offline, reset, state: ";
inline constexpr const char* prepareFailed = "offline, capture not prepared: ";
inline constexpr const char* rawWriteFailed = "offline, error writing raw file: ";
inline constexpr const char* captureFailed = "offline, capture thread stopped: ";
// The result of a processing run
inline constexpr const char* resultFailed = "offline, result abandoned: ";
inline constexpr const char* resultWriteFailed = "offline, error writing wav file";
inline constexpr const char* resultRunaway = "more samples than the result can hold on channel ";
inline constexpr const char* resultApart = "the channels drifted more than ten seconds apart";
inline constexpr const char* resultNoFile = "no result file: ";
inline constexpr const char* resultFileFailed = "cannot create the result file: ";
inline constexpr const char* resultWriterFailed = "the wave writer refused the result format";
inline constexpr const char* resultNoChannels = "no result channels";
inline constexpr const char* resultStoodIn = "offline, undecodable packet replaced by silence on channel ";
inline constexpr const char* resultChannel = "offline, result channel ";
inline constexpr const char* resultShort = "offline, result short on channel ";
inline constexpr const char* captureComplete = "offline, capture complete";
inline constexpr const char* processComplete = "offline, process complete";
inline constexpr const char* exceptionPrefix = "offline, exception: ";
inline constexpr const char* loadRefusedState = "offline, load refused, state: ";
inline constexpr const char* loadRefusedBusy = "offline, load refused, another load is starting";
inline constexpr const char* loadRefusedFormat = "offline, load failed - format: ";
inline constexpr const char* loadRefusedCount = "offline, load failed - count: ";
inline constexpr const char* loadShortData = "offline, load, data chunk longer than the file, samples claimed: ";
inline constexpr const char* loadShortDataHeld = ", held: ";
inline constexpr const char* uploadFailed = "offline, upload thread stopped: ";
inline constexpr const char* fileReadFailed = "wave file read failed";
inline constexpr const char* folderFailed = "no private temporary folder";
inline constexpr const char* rawFileFailed = "cannot create raw file";
} // namespace OfflineText
