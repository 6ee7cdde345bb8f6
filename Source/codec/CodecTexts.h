#pragma once

/** Fixed texts of the codecs: what their callers catch (every failure is a std::runtime_error
    with one of these texts, some followed by the library's own error text) and the log lines the
    decoders write. Shared by the coders and their tests. */
namespace CodecTexts
{
// Exceptions
inline constexpr const char* unknownCodec = "unknown codec";
inline constexpr const char* opusInitError = "OPUS, initialization error: ";
inline constexpr const char* opusEncoderInitError = "OPUS encoder, initialization error: ";
inline constexpr const char* opusEncodeError = "OPUS encode, error: ";
inline constexpr const char* flacEncoderCannotBeCreated = "FLAC encoder cannot be created";
inline constexpr const char* flacEncoderInvalidBitDepth = "FLAC encoder invalid bit depth";
inline constexpr const char* flacEncoderSetFailed = "FLAC encoder set failed";
inline constexpr const char* flacEncoderInitFailed = "FLAC encoder init failed";
inline constexpr const char* flacEncoderTooManySamples = "FLAC encoder received too many samples";
inline constexpr const char* flacEncoderProcessFailed = "FLAC encoder process failed";
inline constexpr const char* flacDecoderCannotBeCreated = "FLAC decoder cannot be created";
inline constexpr const char* flacDecoderInvalidBitDepth = "FLAC decoder invalid bit depth";
inline constexpr const char* flacDecoderInitFailed = "FLAC decoder init failed";

// Log lines (each begins with a blank). A decoder logs the first bad packet of a run only; the
// next packet that decodes re-arms it.
inline constexpr const char* flacBadPacketLog = " FLAC decoder, bad packet: ";
inline constexpr const char* flacNoFrameReason = "no complete frame";
inline constexpr const char* flacDecoderRestartFailedLog = " FLAC decoder, restart failed";
inline constexpr const char* opusBadPacketLog = " OPUS decoder, bad packet: ";
inline constexpr const char* emptyPacketReason = "empty packet";
} // namespace CodecTexts
