#pragma once

// Byte-level framing and wire-format helpers for tests and the stand-in audio server.
// Written apart from the client's own framing and message code, so that a mistake in one
// cannot hide behind the same mistake in the other. Plain C++, no JUCE, no protobuf.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace tessivar::test::framing
{
/** The word that opens every frame on the connection. */
constexpr uint32_t headerWord = 0xF2B49E2Cu;
constexpr size_t headerSize = 8;

// Wire types of the protobuf encoding.
enum WireType : int
{
    varintType = 0,
    fixed64Type = 1,
    lengthType = 2,
    fixed32Type = 5,
};

//==============================================================================
// Little-endian words and frames

inline void appendLE32 (std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<char> ((value >> (8 * i)) & 0xFF));
}

inline uint32_t readLE32 (const char* p)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<uint8_t> (p[i]);
    return v;
}

/** Eight header bytes with the given words, right or wrong. */
inline std::string header (uint32_t word, uint32_t length)
{
    std::string out;
    appendLE32 (out, word);
    appendLE32 (out, length);
    return out;
}

/** One well-formed frame around the payload. */
inline std::string frame (const std::string& payload)
{
    return header (headerWord, static_cast<uint32_t> (payload.size())) + payload;
}

/** Bytes from a hex text such as "2C 9E B4 F2"; blanks are ignored. */
inline std::string fromHex (const std::string& hex)
{
    std::string out;
    int nibbles = 0, value = 0;
    for (char c : hex)
    {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        value = value * 16 + v;
        if (++nibbles == 2)
        {
            out.push_back (static_cast<char> (value));
            nibbles = value = 0;
        }
    }
    return out;
}

/** "2C 9E B4 F2" for the bytes, for readable failure messages. */
inline std::string toHex (const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0)
            out.push_back (' ');
        const auto b = static_cast<uint8_t> (bytes[i]);
        out.push_back (digits[b >> 4]);
        out.push_back (digits[b & 15]);
    }
    return out;
}

//==============================================================================
/** Splits a received byte stream into frame payloads by the receiving rules of the connection:
    a length word of 0, or with its top bit set, is skipped after its 8 header bytes; a wrong
    header word stops the splitter for good. Owned by its user; single-threaded. */
class FrameSplitter
{
public:
    enum class Result
    {
        frame,    // payload holds the next frame's payload
        needMore, // not enough bytes yet
        stopped,  // a wrong header word was met; nothing more will be split
    };

    void feed (const std::string& bytes) { buffer += bytes; }

    Result next (std::string& payload)
    {
        for (;;)
        {
            if (isStopped)
                return Result::stopped;
            if (buffer.size() - pos < headerSize)
                return Result::needMore;

            const uint32_t word = readLE32 (buffer.data() + pos);
            const auto length = static_cast<int32_t> (readLE32 (buffer.data() + pos + 4));
            if (word != headerWord)
            {
                isStopped = true;
                return Result::stopped;
            }
            if (length <= 0)
            {
                pos += headerSize;
                ++skipped;
                continue;
            }
            if (buffer.size() - pos - headerSize < static_cast<size_t> (length))
                return Result::needMore;

            payload = buffer.substr (pos + headerSize, static_cast<size_t> (length));
            pos += headerSize + static_cast<size_t> (length);
            return Result::frame;
        }
    }

    /** Bytes fed but not yet consumed. */
    size_t pending() const { return buffer.size() - pos; }
    /** Headers skipped for a length of 0 or less. */
    int numSkipped() const { return skipped; }

private:
    std::string buffer;
    size_t pos = 0;
    int skipped = 0;
    bool isStopped = false;
};

//==============================================================================
// The protobuf wire format, enough to write hand-made payloads and to read back field numbers

inline std::string varint (uint64_t value)
{
    std::string out;
    while (value >= 0x80)
    {
        out.push_back (static_cast<char> ((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back (static_cast<char> (value));
    return out;
}

inline std::string tag (uint32_t field, WireType type)
{
    return varint ((static_cast<uint64_t> (field) << 3) | static_cast<uint64_t> (type));
}

inline std::string varintField (uint32_t field, uint64_t value)
{
    return tag (field, varintType) + varint (value);
}

inline std::string lengthField (uint32_t field, const std::string& content)
{
    return tag (field, lengthType) + varint (content.size()) + content;
}

inline std::string fixed64Field (uint32_t field, double value)
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    std::string out = tag (field, fixed64Type);
    for (int i = 0; i < 8; ++i)
        out.push_back (static_cast<char> ((bits >> (8 * i)) & 0xFF));
    return out;
}

inline std::string fixed32Field (uint32_t field, float value)
{
    uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    std::string out = tag (field, fixed32Type);
    appendLE32 (out, bits);
    return out;
}

/** One top-level field of an encoded message. */
struct WireField
{
    uint32_t number = 0;
    WireType type = varintType;
    uint64_t value = 0;   // varint and fixed values
    std::string content;  // length-delimited content
};

/** The top-level fields of an encoded message in the order they appear, or nothing when the
    bytes are not well formed (groups are not accepted). */
inline std::optional<std::vector<WireField>> scanFields (const std::string& bytes)
{
    std::vector<WireField> fields;
    size_t pos = 0;

    auto readVarint = [&] (uint64_t& v) -> bool
    {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7)
        {
            if (pos >= bytes.size())
                return false;
            const auto b = static_cast<uint8_t> (bytes[pos++]);
            v |= static_cast<uint64_t> (b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    };

    auto readFixed = [&] (int numBytes, uint64_t& v) -> bool
    {
        if (bytes.size() - pos < static_cast<size_t> (numBytes))
            return false;
        v = 0;
        for (int i = numBytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t> (bytes[pos + static_cast<size_t> (i)]);
        pos += static_cast<size_t> (numBytes);
        return true;
    };

    while (pos < bytes.size())
    {
        uint64_t key;
        if (! readVarint (key) || (key >> 3) == 0 || (key >> 3) > 0x1FFFFFFF)
            return std::nullopt;

        WireField f;
        f.number = static_cast<uint32_t> (key >> 3);
        f.type = static_cast<WireType> (key & 7);
        bool ok = false;
        switch (f.type)
        {
            case varintType:  ok = readVarint (f.value); break;
            case fixed64Type: ok = readFixed (8, f.value); break;
            case fixed32Type: ok = readFixed (4, f.value); break;
            case lengthType:
            {
                uint64_t len;
                ok = readVarint (len) && len <= bytes.size() - pos;
                if (ok)
                {
                    f.content = bytes.substr (pos, static_cast<size_t> (len));
                    pos += static_cast<size_t> (len);
                }
                break;
            }
            default: break;
        }
        if (! ok)
            return std::nullopt;
        fields.push_back (std::move (f));
    }
    return fields;
}
} // namespace tessivar::test::framing
