/*
 * Turns outside bytes into valid text and text into a single visible log line, in two independent
 * steps. Decoding checks each UTF-8 sequence by hand and substitutes what fails, but leaves
 * control characters in, so its result still has to go through escaping before it is logged. One
 * character test drives both the escaping and the query for whether it is needed, which keeps the
 * two in agreement. No state is kept between calls.
 */
#include "log/LogText.h"

#include <cstring>
#include <limits>

namespace
{
bool mustEscape (juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f)       // C0, DEL, C1
           || c == 0x2028 || c == 0x2029               // line and paragraph separators
           || (c >= 0x202a && c <= 0x202e)             // bidirectional embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069)             // bidirectional isolates
           || c == 0xfeff;                             // byte-order mark
}

void appendEscaped (juce::String& out, juce::juce_wchar c)
{
    switch (c)
    {
        case '\r': out << "\\r"; return;
        case '\n': out << "\\n"; return;
        case '\t': out << "\\t"; return;
        default: break;
    }

    if (c <= 0xff)
        out << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
    else
        out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
}

/** Length of the valid UTF-8 sequence at p (at most n bytes), or 0 when it is not valid. */
size_t validSequenceLength (const unsigned char* p, size_t n) noexcept
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;

    size_t length = 0;
    uint32_t minimum = 0, value = 0;
    if ((b & 0xe0) == 0xc0)      { length = 2; minimum = 0x80;    value = b & 0x1fu; }
    else if ((b & 0xf0) == 0xe0) { length = 3; minimum = 0x800;   value = b & 0x0fu; }
    else if ((b & 0xf8) == 0xf0) { length = 4; minimum = 0x10000; value = b & 0x07u; }
    else
        return 0;

    // Must come before the loop, which would otherwise read past the buffer when a sequence is cut
    // off at its end.
    if (length > n)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3fu);
    }

    // The minimum rejects overlong forms: C0 AF decodes to 0x2f, below 0x80. Surrogates and values
    // past U+10FFFF are no characters in UTF-8 either.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    return length;
}
} // namespace

juce::String LogText::escape (const juce::String& text, int maxLength)
{
    const int length = text.length();
    const int kept = maxLength < 0 ? length : juce::jmin (length, maxLength);

    if (kept == length && ! needsEscaping (text))
        return text;

    juce::String out;
    out.preallocateBytes ((size_t) kept + 16);

    auto p = text.getCharPointer();
    for (int i = 0; i < kept; ++i)
    {
        const auto c = p.getAndAdvance();
        if (mustEscape (c))
            appendEscaped (out, c);
        else
            out += c;
    }

    // Counts source characters, not escaped ones: 1030 characters with a limit of 1024 end in
    // "...(6 more)".
    if (kept < length)
        out << "...(" << (length - kept) << " more)";
    return out;
}

bool LogText::needsEscaping (const juce::String& text) noexcept
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (mustEscape (p.getAndAdvance()))
            return true;
    return false;
}

juce::String LogText::fromUntrustedUTF8 (const char* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0)
        return {};

    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    if (const auto* zero = std::memchr (data, 0, numBytes); zero != nullptr)
        numBytes = (size_t) (static_cast<const char*> (zero) - data);

    // fromUTF8() takes an int length, so a longer input goes through the piecewise loop even when
    // it is valid.
    bool valid = numBytes <= (size_t) std::numeric_limits<int>::max();
    for (size_t i = 0; i < numBytes && valid;)
    {
        const auto n = validSequenceLength (bytes + i, numBytes - i);
        valid = n > 0;
        i += n;
    }
    if (valid)
        return juce::String::fromUTF8 (data, (int) numBytes);

    juce::String out;
    out.preallocateBytes (numBytes + 16);
    for (size_t i = 0; i < numBytes;)
    {
        if (const auto n = validSequenceLength (bytes + i, numBytes - i); n > 0)
        {
            out += juce::String (juce::CharPointer_UTF8 (data + i), juce::CharPointer_UTF8 (data + i + n));
            i += n;
        }
        else
        {
            // Advancing a single byte lets decoding resume at the next good one: E2 82 41 gives
            // two U+FFFD and then "A".
            out += (juce::juce_wchar) 0xfffd;
            ++i;
        }
    }
    return out;
}

juce::String LogText::fromUntrustedUTF8 (const std::string& bytes)
{
    return fromUntrustedUTF8 (bytes.data(), bytes.size());
}
