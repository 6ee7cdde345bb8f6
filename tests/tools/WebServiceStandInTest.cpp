// The stand-in web service answers the sign-in the way the client expects, over verified HTTPS.
#include "helpers/WebServiceStandIn.h"

#include <gtest/gtest.h>

using tessivar::test::WebServiceStandIn;

namespace
{
/** The sign-in request as the client makes it: POST, empty body, Basic credential, first line. */
juce::String signIn (const WebServiceStandIn& web, const juce::String& email, const juce::String& password)
{
    juce::WebInputStream stream (juce::URL ("https://" + web.getHost() + "/plugin/v2/auth.php"), true);
    stream.withExtraHeaders ("Authorization:Basic " + juce::Base64::toBase64 (email + ":" + password)).withConnectionTimeout (20000);
    if (! stream.connect (nullptr) || stream.isError())
        return "<no response>";
    return stream.readNextLine();
}
} // namespace

TEST (WebServiceStandInTest, AnswersTheSignInFromItsAccounts)
{
    std::string why;
    if (! WebServiceStandIn::ensureTrustedCa (why))
        GTEST_SKIP() << why;

    const juce::String unicodePassword = juce::CharPointer_UTF8 ("p\xc3\xa4ss\xe2\x9c\x93");
    WebServiceStandIn web (R"({"accounts": {"user@example.com": "right", "j@example.com": ")" + unicodePassword + R"("}})");
    ASSERT_TRUE (web.isRunning());

    const struct
    {
        const char* email;
        juce::String password;
        const char* reply;
    } cases[] = {
        { "user@example.com", "right", "ok" },
        { "j@example.com", unicodePassword, "ok" },
        { "user@example.com", "wrong", "authentication failed" },
        { "nobody@example.com", "right", "unknown user" },
        { "not-an-address", "right", "invalid email" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email);
        EXPECT_EQ (signIn (web, c.email, c.password), c.reply);
    }
}

TEST (WebServiceStandInTest, ScriptedReplyAndRefusedConnections)
{
    std::string why;
    if (! WebServiceStandIn::ensureTrustedCa (why))
        GTEST_SKIP() << why;

    WebServiceStandIn web (R"({"refuse_first": 1, "auth_reply": "OK but not quite"})");
    ASSERT_TRUE (web.isRunning());
    EXPECT_EQ (signIn (web, "a@b.c", "x"), "<no response>");
    EXPECT_EQ (signIn (web, "a@b.c", "x"), "OK but not quite");
    const auto all = web.connections();
    ASSERT_EQ (all.size(), 2);
    EXPECT_EQ (all[0]["kind"].toString(), "refused");
    EXPECT_EQ (all[1]["authorization"].toString(), "Basic " + juce::Base64::toBase64 ("a@b.c:x"));
}
