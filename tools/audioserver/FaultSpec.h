#pragma once

#include <string>

namespace audioserver
{
/** What a connection does wrong on request, and when. Written as "KIND" (at once, when the
    connection is accepted or when the control channel asks) or "KIND@TYPE" / "KIND@TYPE:N" (after
    the N-th received message of that type has been handled; N defaults to 1).

    Kinds:
      silent           nothing more is written to the client (reading goes on)
      stop-reading     nothing more is read from the client (the socket stays open)
      close-mid-frame  a frame header and half a payload are written, then the socket is closed
      bad-magic        one frame with a wrong header word is written; the stream goes on after it
      cut-header       five bytes of a header are written, then the socket is closed
      close            the socket is closed
    Garbage the client must survive (the stream goes on after each unless said otherwise):
      garbage          64 random bytes where a frame should start
      huge-length      a header announcing 0x7FFFFFF0 bytes, then the stream goes on as before
                       (so what follows is taken as that payload)
      negative-length  a header whose length has the top bit set (0x80000000), no payload
      bad-protobuf     a frame whose payload does not parse as a message
      unhandled-type   an AUDIO_CMD, a type the client sends but never handles
      unknown-type     a message of type 30, outside the known types
      invalid-utf8     an INDICATOR text whose string field is not valid UTF-8
      corrupt-audio    an AUDIO packet of random bytes on channel 0
      bad-channel      AUDIO packets on channels -1, 2 and 64
      bad-unit         INDICATOR, STATUS_RSP and CONFIGURE naming units 4242 and -1
      bad-indicator    INDICATORs with indices -1, the unit's count and 1000; slot meters for
                       slots -1, 10 and 1000
      nan-meter        INDICATOR values and slot meter levels that are NaN
      inf-meter        the same with +inf and -inf
      nan-queue        a QUEUE_SIZE whose fill values are NaN
      inf-queue        a QUEUE_SIZE whose fill values are +inf and -inf
      nan-status       a STATUS_RSP whose credits, cost and prices are NaN and infinite
    Audio that answers no input (the connection goes on; a client must keep its delay):
      oversized-flac   two FLAC packets of silence on channel 0, of 16384 and 65535 samples, at the
                       depth and rate of the last SET_CODEC
      corrupt-opus     eight packets on channel 0 of six 20-ms Opus frames each (120 ms) whose
                       bytes are random: 0.96 s that a decoder turns into noise
      flood            for 3 s every packet of the echo goes out twice
      beyond-stream    on channel 0, among the echo: an empty and a 1-byte packet, random bytes, a
                       FLAC frame of a full-scale square wave with one bit flipped, cut short and
                       with trailing zeros, 20 ms of Opus (of FLAC when the stream is Opus), a FLAC
                       stream header, FLAC frames of 16384 and 65535 samples of full-range noise,
                       the square wave as 16-, 24- and 32-bit FLAC frames, and as a frame whose
                       header names another rate
    Out of order (from then on):
      audio-before-codec  the answers to SET_CODEC wait until the client's playout has started
                       (AUDIO_START); then 200 ms of a loud tone (1 kHz, peak 0.9) go out as AUDIO
                       on every output, encoded as asked, ahead of the answer: audio that the
                       client must drop, since its codec is not confirmed yet

    A value type; copied into every connection. */
struct FaultSpec
{
    enum class Kind
    {
        silent,
        stopReading,
        closeMidFrame,
        badMagic,
        cutHeader,
        close,
        garbage,
        hugeLength,
        negativeLength,
        badProtobuf,
        unhandledType,
        unknownType,
        invalidUtf8,
        corruptAudio,
        badChannel,
        badUnit,
        badIndicator,
        nanMeter,
        infMeter,
        nanQueue,
        infQueue,
        nanStatus,
        oversizedFlac,
        corruptOpus,
        flood,
        beyondStream,
        audioBeforeCodec
    };

    Kind kind = Kind::silent;
    int triggerType = -1;   // -1: at once
    int triggerCount = 1;

    /** Parses the text form; throws std::invalid_argument with a readable reason. */
    static FaultSpec parse (const std::string& text);
    static const char* nameOf (Kind kind);
    std::string describe() const;
};
} // namespace audioserver
