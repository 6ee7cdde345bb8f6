/*
 * Turns message envelopes into length-prefixed frames, and frame payloads back into envelopes. The
 * three writing paths first pass through frameableSize(), so the later casts to int and uint32_t
 * cannot lose bits. They differ in where the bytes land: a bare payload, a fresh block, or the
 * tail of a buffer the caller keeps growing. No state is shared between calls.
 */
#include "protocol/Framing.h"

#include <algorithm>
#include <limits>

namespace Framing
{
namespace
{
void writeLE32 (uint8_t* dest, uint32_t value) noexcept
{
    dest[0] = static_cast<uint8_t> (value);
    dest[1] = static_cast<uint8_t> (value >> 8);
    dest[2] = static_cast<uint8_t> (value >> 16);
    dest[3] = static_cast<uint8_t> (value >> 24);
}

uint32_t readLE32 (const uint8_t* src) noexcept
{
    // Each byte is widened to unsigned before its shift; a plain src[3] << 24 would reach the sign
    // bit of int from 0x80 upwards.
    return static_cast<uint32_t> (src[0]) | (static_cast<uint32_t> (src[1]) << 8)
         | (static_cast<uint32_t> (src[2]) << 16) | (static_cast<uint32_t> (src[3]) << 24);
}

/** The message's byte size, or 0 with ok = false when it cannot be framed. */
size_t frameableSize (const ClientAudio::msg_base& msg, bool& ok)
{
    const size_t size = msg.ByteSizeLong();
    ok = size <= maxPayloadSize;
    return ok ? size : 0;
}
} // namespace

void writeHeader (uint8_t* dest, size_t payloadSize) noexcept
{
    writeLE32 (dest, magicHeader);
    writeLE32 (dest + 4, static_cast<uint32_t> (payloadSize));
}

Header readHeader (const uint8_t* src) noexcept
{
    // A length word of FF FF FF FF comes out as -1.
    return { readLE32 (src), static_cast<int32_t> (readLE32 (src + 4)) };
}

bool serialisePayload (const ClientAudio::msg_base& msg, juce::MemoryBlock& payload)
{
    bool ok = false;
    const size_t size = frameableSize (msg, ok);
    payload.setSize (size, false);

    if (ok && size > 0 && ! msg.SerializeToArray (payload.getData(), static_cast<int> (size)))
        ok = false;

    if (! ok)
        payload.reset();
    return ok;
}

bool appendFrame (const ClientAudio::msg_base& msg, juce::MemoryBlock& frames, size_t& used)
{
    bool ok = false;
    const size_t size = frameableSize (msg, ok);
    if (! ok)
        return false;

    // With 1000 bytes held, 990 used and a 20-byte payload, end is 1018 and the block grows to
    // 2000, so repeated appends seldom reallocate.
    const size_t end = used + headerSize + size;
    if (frames.getSize() < end)
        frames.setSize (std::max (end, frames.getSize() * 2), false);
    auto* bytes = static_cast<uint8_t*> (frames.getData()) + used;
    if (size > 0 && ! msg.SerializeToArray (bytes + headerSize, static_cast<int> (size)))
        return false;
    // Header and used come last, so a failed serialisation leaves used where it was.
    writeHeader (bytes, size);
    used = end;
    return true;
}

juce::MemoryBlock frameMessage (const ClientAudio::msg_base& msg)
{
    bool ok = false;
    const size_t size = frameableSize (msg, ok);
    if (! ok)
        return {};

    juce::MemoryBlock frame (headerSize + size, false);
    auto* bytes = static_cast<uint8_t*> (frame.getData());
    writeHeader (bytes, size);

    if (size > 0 && ! msg.SerializeToArray (bytes + headerSize, static_cast<int> (size)))
        return {};
    return frame;
}

Messages::MsgPtr parseMessage (const void* data, size_t numBytes)
{
    // The upper bound keeps the cast to int below from turning negative.
    if (numBytes > maxPayloadSize || (data == nullptr && numBytes > 0))
        return nullptr;

    auto msg = std::make_shared<ClientAudio::msg_base>();
    if (! msg->ParseFromArray (data, static_cast<int> (numBytes)))
        return nullptr;
    return msg;
}
} // namespace Framing
