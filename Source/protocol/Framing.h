#pragma once

#include "protocol/Messages.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

/** The frame of one message on the connection's byte stream:

        offset 0  uint32 LE  header word 0xF2B49E2C (bytes 2C 9E B4 F2)
        offset 4  uint32 LE  payload length N
        offset 8  N bytes    one serialised ClientAudio::msg_base

    The live connection is a ServerConnection: its sendMessage() writes header, length and payload
    with one socket write, and its reader thread hands each payload to messageReceived(). So the
    connection needs only serialisePayload() and parseMessage(); frameMessage() builds the same
    bytes for writers that bypass the connection.

    Receivers read the length word as a signed 32-bit value: a length of 0 or with the top bit set
    is skipped (only the 8 header bytes are consumed, nothing is delivered), so a message that
    serialises to zero bytes never reaches the other side's handler. A length above
    maxReceivedPayloadSize ends the connection.

    Ownership: stateless; [any] thread, allocates (never on the audio thread). */
namespace Framing
{
/** The header word that opens every frame; also the framework connection's magic number. */
constexpr uint32_t magicHeader = 0xF2B49E2Cu;

/** Header word plus length word. */
constexpr size_t headerSize = 8;

/** The largest payload the wire can express: lengths are read as signed 32-bit values. */
constexpr size_t maxPayloadSize = 0x7FFFFFFFu;

/** The largest payload the client's reader accepts; a longer announced frame ends the connection
    before anything is allocated for it. The largest frames the server sends are AUDIO and
    OFFLINE_AUDIO packets: one encoded packet of one channel, which the decoders take into a
    buffer of 288000 samples (about 1.1 MB even as raw 32-bit samples), and the equipment list of
    the connection reply, some hundred kilobytes for a full rack room. 16 MiB is more than ten
    times either, and small enough that a broken or hostile server cannot make the host
    allocate gigabytes. */
constexpr size_t maxReceivedPayloadSize = size_t { 16 } << 20;

// [any]
/** Writes the header word and the length word of a frame whose payload has payloadSize bytes
    (at most maxPayloadSize) into the first headerSize bytes of dest. */
void writeHeader (uint8_t* dest, size_t payloadSize) noexcept;

/** The two words of a frame header as a receiver takes them: the length is signed. */
struct Header
{
    uint32_t word = 0;
    int32_t length = 0;
};

/** Reads the first headerSize bytes of src as a frame header. */
Header readHeader (const uint8_t* src) noexcept;

/** Serialises the message into payload, resized to exactly the message's byte size.
    Returns false, with payload emptied, when the message is too large to frame. */
bool serialisePayload (const ClientAudio::msg_base& msg, juce::MemoryBlock& payload);

/** Writes the whole frame of the message into frames from byte `used` on, growing frames (at
    least doubling it) when it is too small, and adds the frame's size to `used`; the message is
    serialised in place, with no copy between. Returns false, with frames' first `used` bytes
    and `used` unchanged, when the message is too large to frame. */
bool appendFrame (const ClientAudio::msg_base& msg, juce::MemoryBlock& frames, size_t& used);

/** The whole frame of the message: header word, length word and payload.
    Empty when the message is too large to frame. */
juce::MemoryBlock frameMessage (const ClientAudio::msg_base& msg);

/** Parses one frame's payload into a new envelope on the heap. Returns nullptr when the bytes
    are not a valid msg_base (malformed encoding, a truncated field, invalid UTF-8 in a string
    field) or when data is null with a non-zero size. */
Messages::MsgPtr parseMessage (const void* data, size_t numBytes);
} // namespace Framing
