// The check of a custom audio-server address and port: what is taken (trimmed) and what is
// refused.
#include <gtest/gtest.h>

#include "settings/ServerTarget.h"

// Both tables are run the same way: a nullptr expectation becomes an empty string, because the
// check reports a refusal as an empty result and anything else as the trimmed text itself.
TEST (ServerTargetTest, AddressesAndPorts)
{
    // Digits and dots alone must form a full IPv4 address, so three or five parts are refused and
    // do not pass as host names. IPv6 goes in without brackets, and a port never belongs in this
    // field.
    const struct
    {
        const char* typed;
        const char* address; // nullptr: refused
    } addresses[] = {
        { " host.example ", "host.example" }, { "localhost", "localhost" }, { "a-1.b2.example.", nullptr },
        { "127.0.0.1", "127.0.0.1" },        { "\t10.0.0.7\n", "10.0.0.7" }, { "256.0.0.1", nullptr },
        { "1.2.3", nullptr },                { "1.2.3.4.5", nullptr },       { "01234.1.1.1", nullptr },
        { "::1", "::1" },                    { "::", "::" },                 { "fe80::1", "fe80::1" },
        { "1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8" }, { "1:2:3:4:5:6:7:8:9", nullptr }, { "1:2:3:4:5:6:7", nullptr },
        { "1::2::3", nullptr },              { "12345::1", nullptr },        { ":1", nullptr },
        { "::ffff:192.0.2.1", "::ffff:192.0.2.1" }, { "::ffff:192.0.2", nullptr }, { "[::1]", nullptr },
        { "[::1]:47300", nullptr },          { "a b", nullptr },             { "http://x", nullptr },
        { "x:47300", nullptr },              { "user@x", nullptr },          { "x/y", nullptr },
        { "-x", nullptr },                   { "x-", nullptr },              { "a..b", nullptr },
        { "under_score", nullptr },          { "", nullptr },                { "   ", nullptr },
    };
    for (const auto& c : addresses)
    {
        SCOPED_TRACE (juce::String (c.typed).quoted());
        EXPECT_EQ (ServerTarget::checkAddress (c.typed), juce::String (c.address == nullptr ? "" : c.address));
    }

    const juce::String label (juce::String::repeatedString ("b", 63));
    // Four labels of 63 and three dots make 4 * 63 + 3 = 255, the longest address taken.
    EXPECT_EQ (ServerTarget::checkAddress (label + "." + label + "." + label + "." + label).length(), 255);
    EXPECT_TRUE (ServerTarget::checkAddress (label + "b.example").isEmpty()) << "a label of 64";
    // Here each label is within 63, but 3 * 63 + 62 + 1 letters and four dots make 256, so the
    // total length alone causes the refusal.
    EXPECT_TRUE (ServerTarget::checkAddress (label + "." + label + "." + label + "." + label.substring (1) + ".b").isEmpty());

    // The result is text and not a number: "00080" keeps its zeros, while signs, inner spaces and
    // hex are refused. The range is 1 to 65535.
    const struct
    {
        const char* typed;
        const char* port;
    } ports[] = {
        { "47300", "47300" }, { " 8000 ", "8000" }, { "1", "1" },   { "65535", "65535" }, { "0", nullptr },
        { "65536", nullptr }, { "47a", nullptr },   { "", nullptr }, { "-1", nullptr },    { "+80", nullptr },
        { "8 0", nullptr },   { "0x50", nullptr },  { "999999", nullptr }, { "00080", "00080" },
    };
    for (const auto& c : ports)
    {
        SCOPED_TRACE (juce::String (c.typed).quoted());
        EXPECT_EQ (ServerTarget::checkPort (c.typed), juce::String (c.port == nullptr ? "" : c.port));
    }
}
