// libFuzzer entry for the receiving side of the connection: the input is the byte stream the
// audio server sends. It is cut into frames the way the framework's connection reader does
// (header word, signed 32-bit length, payload), each payload goes through Framing::parseMessage,
// and every message that parses is handed to receive(), the one place a received message goes.
// Built with clang and -fsanitize=fuzzer,address,undefined against the core library.

#include "session/Framing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
uint32_t readLE32 (const uint8_t* p) noexcept
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8)
         | (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24);
}

/** The reader allocates the whole declared length before reading. Above this, a frame cut short
    by the end of the input is not delivered, so the fuzzer's memory limit measures our code and
    not that allocation. */
constexpr size_t maxPaddedPayload = 1u << 20;

/** What the client does with one message that arrived whole and parsed. */
void receive (const Messages::MsgPtr& msg)
{
    // A parsed message must serialise again, and to bytes that parse to the same message.
    juce::MemoryBlock again;
    if (! Framing::serialisePayload (*msg, again))
        std::abort();
    const auto reparsed = Framing::parseMessage (again.getData(), again.getSize());
    if (reparsed == nullptr || reparsed->msg_type() != msg->msg_type()
        || reparsed->sub_msg_case() != msg->sub_msg_case())
        std::abort();

    (void) Messages::msgTypeName (static_cast<int> (msg->msg_type()));
}

/** One payload as the connection hands it on. */
void deliver (const uint8_t* payload, size_t size)
{
    if (auto msg = Framing::parseMessage (payload, size))
        receive (msg);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    size_t pos = 0;
    while (size - pos >= Framing::headerSize)
    {
        // A wrong header word ends the connection.
        if (readLE32 (data + pos) != Framing::magicHeader)
            break;

        // The length is read as a signed value; zero or negative delivers nothing.
        const auto length = static_cast<int32_t> (readLE32 (data + pos + 4));
        pos += Framing::headerSize;
        if (length <= 0)
            continue;

        const auto declared = static_cast<size_t> (length);
        const size_t available = size - pos;
        if (declared <= available)
        {
            deliver (data + pos, declared);
            pos += declared;
            continue;
        }

        // The stream ended inside the payload: the reader delivers what it got, zero-padded to
        // the declared length, and the connection ends.
        if (declared <= maxPaddedPayload)
        {
            std::vector<uint8_t> padded (declared, 0);
            std::memcpy (padded.data(), data + pos, available);
            deliver (padded.data(), padded.size());
        }
        break;
    }
    return 0;
}
