/*
 * Pins down how text is made fit for a one-line log entry: control characters and line breaks turn
 * into visible codes, overlong text is cut with a count of what is missing, and bytes that are not
 * UTF-8 are replaced. Two of the tests walk tables of named cases, whose names reach a failure's
 * message through SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include "log/LogText.h"

TEST (LogTextTest, EscapesControlCharactersAndLineBreaks)
{
    struct Case { const char* name; juce::String text; juce::String expected; };
    const Case cases[] = {
        { "plain text is kept", juce::String::fromUTF8 ("UA_1176_1 (#2) caf\xc3\xa9"), juce::String::fromUTF8 ("UA_1176_1 (#2) caf\xc3\xa9") },
        { "CR LF", "a\r\nb", "a\\r\\nb" },
        { "tab", "a\tb", "a\\tb" },
        { "escape and bell", "\x1b[31m\x07", "\\x1b[31m\\x07" },
        { "DEL", "a\x7f", "a\\x7f" },
        { "backslash is kept", "C:\\Users", "C:\\Users" },
        { "next line (C1)", juce::String ("a") + juce::String::charToString (0x85) + "b", "a\\x85b" },
        { "line separator", juce::String ("a") + juce::String::charToString (0x2028) + "b", "a\\u2028b" },
        { "bidi override", juce::String ("a") + juce::String::charToString (0x202e) + "b", "a\\u202eb" },
        { "empty", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& text = c.text;
        EXPECT_EQ (LogText::escape (text), c.expected);
        EXPECT_EQ (LogText::needsEscaping (text), LogText::escape (text) != text);
        EXPECT_FALSE (LogText::escape (text).containsAnyOf ("\r\n"));
    }
}

TEST (LogTextTest, CutsOverlongText)
{
    // The limit counts input characters before escaping: three line breaks cut at 2 give two codes
    // and "1 more". The 3976 fits a default limit of 1024, and -1 means no limit.
    const auto text = juce::String::repeatedString ("a", 5000);
    EXPECT_EQ (LogText::escape (text, 10), "aaaaaaaaaa...(4990 more)");
    EXPECT_EQ (LogText::escape (text).length(), LogText::defaultMaxLength + juce::String ("...(3976 more)").length());
    EXPECT_EQ (LogText::escape (text, -1), text);
    EXPECT_EQ (LogText::escape ("\n\n\n", 2), "\\n\\n...(1 more)");
}

TEST (LogTextTest, RepairsTextThatIsNotUTF8)
{
    struct Case { const char* name; std::string bytes; juce::String expected; };
    const juce::String bad = juce::String::charToString (0xfffd);
    // A bad sequence gives one U+FFFD per byte, so the surrogate gives three. "a\x80" "b" is split
    // because b would be read as a hex digit.
    const Case cases[] = {
        { "valid", "UA_1176", "UA_1176" },
        { "valid two-byte", "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
        { "lone continuation", "a\x80" "b", "a" + bad + "b" },
        { "truncated sequence", "a\xe2\x82", "a" + bad + bad },
        { "overlong slash", "\xc0\xaf", bad + bad },
        { "surrogate", "\xed\xa0\x80", bad + bad + bad },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", bad + bad + bad + bad },
        { "invalid lead byte", "\xff" "x", bad + "x" },
        { "stops at a zero byte", std::string ("ab\0cd", 5), "ab" },
        { "empty", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (LogText::fromUntrustedUTF8 (c.bytes), c.expected);
    }
}
