#pragma once

/** Action texts that the offline engine broadcasts. The Session acts on the first group and
    ignores the second. */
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
} // namespace OfflineText
