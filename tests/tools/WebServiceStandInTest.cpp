// The stand-in web service answers the sign-in the way the client expects, over verified HTTPS.
#include "helpers/WebServiceStandIn.h"

#include <gtest/gtest.h>

#include <map>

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

// The test authority stays trusted while any run or test program of the build holds it, and
// leaves the store with the last one, also when holders end without releasing it. A store of
// its own stands in for the system's.
TEST (WebServiceStandInTest, TheTestAuthorityLeavesTheStoreWithItsLastHolder)
{
    using tessivar::test::SpawnedProcess;
    const auto root = juce::File::createTempFile ("ca-holders");
    struct Removal
    {
        juce::File folder;
        ~Removal() { folder.deleteRecursively(); }
    } removal { root };
    const auto store = root.getChildFile ("store"), ca = root.getChildFile ("ca");
    ASSERT_TRUE (store.getChildFile ("anchors").createDirectory());
    const std::map<std::string, std::string> env { { "TESSIVAR_CA_STORE", store.getFullPathName().toStdString() } };
    const auto script = [&] (const char* command, pid_t holder) {
        SpawnedProcess p ({ "python3", WebServiceStandIn::script(), command, "--dir", ca.getFullPathName().toStdString(), "--holder",
                            std::to_string (holder) },
                          env);
        return p.waitForExit (tessivar::test::scaledMs (60000));
    };
    const auto trusted = [&] { return WebServiceStandIn::bundleHolds (store.getChildFile ("bundle.crt"), ca.getChildFile ("ca.crt")); };
    const auto anchors = [&] { return store.getChildFile ("anchors").getNumberOfChildFiles (juce::File::findFiles); };

    // Two runs of the build (long-lived processes standing in for them) and a test program.
    SpawnedProcess runA ({ "sleep", "600" }), runB ({ "sleep", "600" });
    ASSERT_EQ (script ("ensure-ca", runA.getPid()), 0);
    ASSERT_TRUE (trusted());
    ASSERT_EQ (script ("ensure-ca", runB.getPid()), 0);
    SpawnedProcess program ({ "python3", WebServiceStandIn::script(), "hold-ca", "--dir", ca.getFullPathName().toStdString() }, env);
    ASSERT_EQ (program.readLine (tessivar::test::scaledMs (60000)), "holding");

    EXPECT_EQ (script ("release-ca", runA.getPid()), 0);
    EXPECT_TRUE (trusted()) << "the first run released it while another run and a program held it";
    EXPECT_EQ (program.waitForExit (tessivar::test::scaledMs (60000)), 0);
    EXPECT_TRUE (trusted()) << "the program ended while a run held it";
    EXPECT_EQ (anchors(), 1);

    runB.terminate(); // ends without releasing it
    EXPECT_EQ (script ("release-ca", runA.getPid()), 0);
    EXPECT_FALSE (trusted()) << "no holder runs any more";
    EXPECT_EQ (anchors(), 0);
    runA.terminate();

    // A program alone adds it and takes it out again at its end.
    SpawnedProcess alone ({ "python3", WebServiceStandIn::script(), "hold-ca", "--dir", ca.getFullPathName().toStdString() }, env);
    ASSERT_EQ (alone.readLine (tessivar::test::scaledMs (60000)), "holding");
    EXPECT_TRUE (trusted());
    EXPECT_EQ (alone.waitForExit (tessivar::test::scaledMs (60000)), 0);
    EXPECT_FALSE (trusted());
    EXPECT_EQ (anchors(), 0);
}
