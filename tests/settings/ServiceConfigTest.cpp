// The machine-wide service configuration: defaults, what the file may override, what it may not.
#include "helpers/LogCapture.h"
#include "helpers/SettingsFixture.h"
#include "settings/ServiceConfig.h"
#include "settings/SettingsTexts.h"

#include <gtest/gtest.h>

using tessivar::test::LogCapture;

namespace
{
// Adds to the shared settings fixture a way to put a configuration file where
// ServiceConfig::load() looks for it.
class ServiceConfigTest : public tessivar::test::SettingsFixture
{
protected:
    // The folder is created first, since the file cannot be written without it. The ASSERT macros
    // need a void function and leave only this helper, so after a failure here the calling test
    // still runs on.
    static void writeConfig (const juce::String& text)
    {
        const auto file = ServiceConfig::getFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }
};
} // namespace

// Nothing is written before load(), so the values are the built-in ones. Both addresses are built
// from the host, which is why a changed host moves the server list and the sign-in together.
TEST_F (ServiceConfigTest, DefaultsCarryNoSecret)
{
    const auto c = ServiceConfig::load();
    EXPECT_EQ (c.serverListCredential, "");
    EXPECT_EQ (c.getServerListHeader(), "") << "no credential, no Authorization header";
    EXPECT_EQ (c.maker.name, "Morlade");
    EXPECT_EQ (c.partners.size(), 3u);
    EXPECT_EQ (c.getServerListUrl(), "https://" + c.host + "/plugin/v2/servers.php");
    EXPECT_EQ (c.getAuthUrl(), "https://" + c.host + "/plugin/v2/auth.php");
}

TEST_F (ServiceConfigTest, HostMustBeAPlainHostAndPort)
{
    const std::pair<const char*, bool> cases[] = {
        { "www.morlade.com", true },       { "127.0.0.1:8443", true },      { "localhost:1", true },
        { "[::1]:8443", true },            { "[::1]", true },               { "host:65535", true },
        { "", false },                     { "host:", false },              { "host:0", false },
        { "host:65536", false },           { "host:12ab", false },          { "user@host", false },
        { "host/path", false },            { "host?x=1", false },           { "ho st", false },
        { "host#frag", false },            { "[::1", false },               { "[::1]x", false },
        { "https://host", false },         { "host\r\nX-Injected: 1", false },
    };
    for (const auto& [host, valid] : cases)
        EXPECT_EQ (ServiceConfig::isValidHost (host), valid) << host;
}

TEST_F (ServiceConfigTest, FileOverridesWhatIsUsableAndLogsTheRest)
{
    struct Case
    {
        const char* name;
        const char* xml;
        juce::String host, credential, firstPartner, excluded;
        const char* logged; // a line starting with this, or nullptr
    };
    // Expected values for refused entries are taken from the defaults, so the table stays right
    // when a built-in value changes.
    const auto d = ServiceConfig::defaults();
    // A file that does not parse or has another root element is passed over without a log line. An
    // unusable value inside a proper service element is logged, and the default stays in its
    // place.
    const Case cases[] = {
        { "all set",
          R"(<service host="127.0.0.1:9000" serverListCredential="list@x.org:pw"><maker address="10.0.0.1"/><partner name="P One" image="pone" address="10.0.0.2"/><excluded name="Old"/></service>)",
          "127.0.0.1:9000", "list@x.org:pw", "P One", "Old", nullptr },
        { "bad host", R"(<service host="evil.example/x?"/>)", d.host, "", d.partners[0].name, d.excludedSite, SettingsTexts::serviceBadHost },
        { "credential without colon", R"(<service serverListCredential="justtext"/>)", d.host, "", d.partners[0].name, d.excludedSite,
          SettingsTexts::serviceBadCredential },
        { "partner with a path in its image word", R"(<service><partner name="P" image="../../etc"/></service>)", d.host, "",
          d.partners[0].name, d.excludedSite, SettingsTexts::serviceBadSite },
        { "other root", R"(<config host="127.0.0.1:9000"/>)", d.host, "", d.partners[0].name, d.excludedSite, nullptr },
        { "malformed", R"(<service host=)", d.host, "", d.partners[0].name, d.excludedSite, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeConfig (c.xml);
        // Capturing starts after the file is written and anew for each case, so the count covers
        // this one load.
        LogCapture log;
        const auto config = ServiceConfig::load();
        EXPECT_EQ (config.host, c.host);
        EXPECT_EQ (config.serverListCredential, c.credential);
        // Has to stop the test when it fails, because the next check reads the first partner.
        ASSERT_FALSE (config.partners.empty());
        EXPECT_EQ (config.partners[0].name, c.firstPartner);
        EXPECT_EQ (config.excludedSite, c.excluded);
        if (c.logged != nullptr)
            EXPECT_EQ (log.countStartingWith (juce::String (" ") + c.logged), 1);
        else
            EXPECT_TRUE (log.lines().empty());
    }

    // The character reference &#228; is one character but two bytes in UTF-8 (c3 a4). The header
    // must encode those bytes, so a Latin-1 conversion would give a different Base64 text.
    writeConfig (R"(<service serverListCredential="list@x.org:p&#228;ss"/>)");
    EXPECT_EQ (ServiceConfig::load().getServerListHeader(),
               "Authorization:Basic " + juce::Base64::toBase64 (juce::CharPointer_UTF8 ("list@x.org:p\xc3\xa4ss")));
}
