#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

/** Ids read from files the user or a server can edit: only a plain decimal integer that fits an
    int is an id. A number too large is refused rather than wrapped, so that "4294967296" never
    becomes 0. */
namespace IdText
{
/** The text as an id (blanks around the number allowed), or nothing when it is not a plain
    decimal integer within the range of int. */
inline std::optional<int> parse (const juce::String& text)
{
    // Read in place: a menu of a thousand presets reads thousands of ids.
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    juce::int64 value = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (++digits > 10)
            return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    if (digits == 0 || ! p.isEmpty())
        return std::nullopt;
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) value;
}

/** The integer the text starts with, read as the framework reads one (blanks, a sign, then
    digits; no digits gives 0), or nothing when that number lies outside the range of int. */
inline std::optional<int> leading (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    juce::int64 value = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
    {
        if (value == 0 && *p == '0')
            continue; // leading zeros count for nothing
        if (++digits > 10)
            return std::nullopt;
        value = value * 10 + (*p - '0');
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return (int) value;
}

/** An id attribute: its default when the attribute is absent, nothing when it is present but
    not an id. */
inline std::optional<int> attribute (const juce::XmlElement& element, juce::StringRef name, int absent = 0)
{
    if (! element.hasAttribute (name))
        return absent;
    return parse (element.getStringAttribute (name));
}
} // namespace IdText
