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
        close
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
