#pragma once

/** Fixed texts of the connection and its writer: the errors the Sender throws and the log lines
    of the sender and the connection's reader. Callers and tests compare whole texts. */

namespace SenderText
{
// Errors thrown by the Sender (compared by callers and tests).
inline constexpr const char* queueFull = "send, queue full";
inline constexpr const char* sendFailed = "send, message send failed";

// Log texts (each line is ":" + the sender's log id + " " + the text).
inline constexpr const char* threadStart = "send thread, start";
inline constexpr const char* threadStop = "send thread, stop";
inline constexpr const char* timeout = "send, timeout";
inline constexpr const char* clearAudio = "sender, clear audio";
inline constexpr const char* exceptionPrefix = "send, exception: ";
} // namespace SenderText

namespace ConnectionText
{
// Log texts of the connection's reader when the server's stream cannot be trusted any more.
inline constexpr const char* wrongHeaderWord = "connection, wrong header word: ";
inline constexpr const char* frameTooLarge = "connection, frame too large, bytes: ";
inline constexpr const char* endedInHeader = "connection, stream ended inside a frame header";
inline constexpr const char* endedInPayload = "connection, stream ended inside a frame, bytes: ";
inline constexpr const char* socketError = "connection, socket error";
inline constexpr const char* readerNotStarted = "connection, reader thread not started: ";
} // namespace ConnectionText
