// The server list: entries read from the settings, the current entry, and the fetch from the
// stand-in web service over HTTPS with certificate verification on.
#include "helpers/LogCapture.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SlowBuild.h"
#include "helpers/WebServiceStandIn.h"
#include "settings/ServerList.h"
#include "settings/SettingsTexts.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <climits>

using tessivar::test::LogCapture;
using tessivar::test::WebServiceStandIn;

namespace
{
// The parts of an entry that the tests compare. For entries read from a file the name is prefixed
// with the XML tag, as in "serverInfo:Morlade", because the tag's first letter tells a usable
// stored entry from a built-in one.
struct Entry
{
    juce::String name;
    int port;
    juce::String converter;
};

std::vector<Entry> entriesOf (const ServerList& list)
{
    std::vector<Entry> out;
    for (const auto& s : list.getServers())
        out.push_back ({ s.name, s.port, s.converter });
    return out;
}

/** The "serverInfo" entries stored in the file. */
std::vector<Entry> storedEntries (const juce::File& file)
{
    // Stays empty when the file is missing, does not parse or has no "serverListings", so those
    // states look the same to the caller.
    std::vector<Entry> out;
    if (auto xml = juce::parseXML (file))
        if (auto* listings = xml->getChildByName ("serverListings"))
            for (auto* e : listings->getChildIterator())
                out.push_back ({ e->getTagName() + ":" + e->getStringAttribute ("name"), e->getStringAttribute ("port").getIntValue(),
                                 e->getStringAttribute ("converter") });
    return out;
}

void expectEntries (const std::vector<Entry>& actual, const std::vector<Entry>& expected)
{
    // Guards the indexing below. A fatal assertion leaves just this helper, so the calling test
    // runs on after a mismatch and reports its other checks too.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].name, expected[i].name) << i;
        EXPECT_EQ (actual[i].port, expected[i].port) << i;
        EXPECT_EQ (actual[i].converter, expected[i].converter) << i;
    }
}

// Polls every 20 ms and gives up with false after the timeout. Done means that the fetch has
// finished, not that its list was stored.
bool waitUntilDone (const ServerList& list, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! list.isFetchDone())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (20);
    }
    return true;
}

// The values go into the XML unescaped, so they must hold no quotes, ampersands or angle brackets.
// The port is text, as in the file.
juce::String serverInfo (const char* name, const char* port, const char* converter)
{
    return juce::String ("<serverInfo name=\"") + name + "\" ipAddr=\"10.1.1.1\" port=\"" + port + "\" converter=\"" + converter + "\"/>";
}

class ServerListTest : public tessivar::test::SettingsFixture
{
protected:
    /** A user.xml with these stored entries (plus settings of the given demo mode). */
    void writeSettings (const juce::String& listings, bool demo)
    {
        writeUserFile ("<user><settings demoMode=\"" + juce::String (demo ? "yes" : "no") + "\"/><serverListings>" + listings
                       + "</serverListings></user>");
    }

    void requireStandIn()
    {
        std::string why;
        if (! WebServiceStandIn::ensureTrustedCa (why))
            GTEST_SKIP() << why;
    }

    // Partner names and addresses are taken from here where a test needs the configured ones.
    const ServiceConfig service = ServiceConfig::defaults();
};
} // namespace

// Seven entries go in and two come out; the rest are dropped for different reasons, some with a
// log line and some without.
TEST_F (ServerListTest, StoredEntriesAreFilteredByKnownSites)
{
    // Images for one converter and the maker's logo, to see them loaded.
    const auto machine = Paths::getMachineLibraryFolder();
    juce::Image png (juce::Image::RGB, 4, 4, true);
    for (const auto& path : { serverConverterFiles + "focusrite.png", serverLogoFiles + "morlade_logo.png" })
    {
        const auto file = machine.getChildFile (path);
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (png, out));
    }

    const juce::String partner = service.partners[1].name;
    // The first and fourth entries stay, the fourth in spite of its unknown converter "mystery".
    // "Morlade Legacy" is skipped with a line of its own, and "Somewhere Else" and the lower-case
    // "morlade" count as unknown. The fifth lacks a converter and the sixth has the tag
    // "ServerInfo" with a capital S; neither leaves an unknown-server line. Demo mode keeps a
    // fetch from changing the file meanwhile.
    writeSettings (serverInfo ("Morlade", "47301", "focusrite") + serverInfo ("Morlade Legacy", "47302", "euphonix")
                       + serverInfo ("Somewhere Else", "47303", "euphonix") + serverInfo (partner.toRawUTF8(), "47304", "mystery")
                       + "<serverInfo name=\"Morlade\" ipAddr=\"10.1.1.2\" port=\"47305\"/>"
                       + "<ServerInfo name=\"Morlade\" ipAddr=\"10.1.1.3\" port=\"47306\" converter=\"euphonix\"/>"
                       + serverInfo ("morlade", "47307", "euphonix"),
                   true);

    // Must exist before the list, whose constructor reads the entries and logs about them.
    LogCapture log;
    UserSettings settings;
    ServerList list (settings);

    expectEntries (entriesOf (list), { { "Morlade", 47301, "focusrite" }, { partner, 47304, "mystery" } });
    EXPECT_EQ (log.count (" Skipping Morlade Legacy"), 1);
    EXPECT_EQ (log.count (" Unknown Server Somewhere Else"), 1);
    EXPECT_EQ (log.count (" Unknown Server morlade"), 1) << "names compare case-sensitively";
    EXPECT_EQ (log.countStartingWith (" Unknown Server"), 2) << "entries lacking an attribute go without a line";

    const auto& first = list.getServers()[0];
    EXPECT_TRUE (first.converterImage.isValid());
    EXPECT_TRUE (first.logoImage.isValid());
    EXPECT_FALSE (first.backgroundImage.isValid()) << "a missing file leaves the image empty";
    EXPECT_FALSE (list.getServers()[1].converterImage.isValid()) << "unknown converter name";
    // One converter picture was put on disk, yet there are four slots: the count follows neither
    // the files found nor the names in the entries.
    EXPECT_EQ (list.getConverterImages().size(), 4u);
}

TEST_F (ServerListTest, NoUsableStoredEntryGivesTheBuiltInPair)
{
    // No entry, an entry under the capital-S tag, and an unknown name. The capital-S tag is the
    // one under which the built-in pair itself is saved, so a saved pair is not taken for a
    // fetched list at the next start.
    const char* const cases[] = { "", "<ServerInfo name=\"Morlade\" ipAddr=\"1.1.1.1\" port=\"47300\" converter=\"euphonix\"/>",
                                  "<serverInfo name=\"Nobody\" ipAddr=\"1.1.1.1\" port=\"47300\" converter=\"euphonix\"/>" };
    for (const auto* listings : cases)
    {
        SCOPED_TRACE (listings);
        writeSettings (listings, true);
        UserSettings settings;
        ServerList list (settings);
        expectEntries (entriesOf (list), { { "Morlade", 47300, "lynx_aurora_n" }, { service.partners[0].name, 47300, "focusrite" } });
        EXPECT_EQ (list.getServers()[0].ipAddr, service.maker.address);
        EXPECT_EQ (list.getServers()[1].ipAddr, service.partners[0].address);
        EXPECT_FALSE (list.hasWebListArrived());
    }
}

TEST_F (ServerListTest, CurrentServerNeverLeavesTheList)
{
    // No stored entries gives the built-in pair, so 0 and 1 are the valid indexes below.
    writeSettings ({}, true);
    UserSettings settings;
    ServerList list (settings);
    ASSERT_EQ (list.getServers().size(), 2u);
    EXPECT_EQ (list.getCurrentServer(), 0);

    // Index 1 is accepted, then 2 (one past the end), negative and extreme values are refused
    // while 1 stays current. The closing 0 shows that a valid index still works after the
    // refusals.
    const std::pair<int, bool> cases[] = { { 1, true }, { 2, false }, { -1, false }, { 1000, false }, { INT_MIN, false },
                                           { INT_MAX, false }, { 0, true } };
    int expected = 0;
    for (const auto& [index, accepted] : cases)
    {
        SCOPED_TRACE (index);
        EXPECT_EQ (list.setCurrentServer (index), accepted);
        if (accepted)
            expected = index;
        EXPECT_EQ (list.getCurrentServer(), expected);
        EXPECT_EQ (list.getCurrentEntry().name, list.getServers()[(size_t) expected].name);
    }
}

TEST_F (ServerListTest, DemoModeMakesNoRequest)
{
    requireStandIn();
    WebServiceStandIn web (R"({"server_replies": [{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}]})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();
    writeSettings (serverInfo ("Morlade", "47310", "euphonix"), true);
    {
        UserSettings settings;
        ServerList list (settings);
        // Nothing signals that no fetch will come, so the test waits, longer than the one-second
        // pause between tries.
        juce::Thread::sleep (2500);
        EXPECT_FALSE (list.hasWebListArrived());
        expectEntries (entriesOf (list), { { "Morlade", 47310, "euphonix" } });
    }
    // Counts connections and not just list requests, so a connection that was opened and dropped
    // would fail as well.
    EXPECT_EQ (web.connections().size(), 0);
}

// Follows one list from the web service into user.xml and from there into a second instance.
TEST_F (ServerListTest, FetchesOverVerifiedHttpsAndStoresTheListForTheNextInstance)
{
    requireStandIn();
    WebServiceStandIn web (R"({"server_replies": [{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Fenwick Audio,10.0.0.2,47399,focusrite"]}]})");
    ASSERT_TRUE (web.isRunning());
    // Has to be written before the list is built: constructing a ServerList starts the fetch, with
    // no further call.
    web.writeServiceConfig();

    LogCapture log;
    {
        UserSettings settings;
        ServerList list (settings);
        // Holds whether or not the reply is already in, because a fetched list goes to the file
        // and leaves the entries in memory alone.
        expectEntries (entriesOf (list), { { "Morlade", 47300, "lynx_aurora_n" }, { "Fenwick Audio", 47300, "focusrite" } });
        ASSERT_TRUE (waitUntilDone (list, 30000));
        EXPECT_TRUE (list.hasWebListArrived());
        SCOPED_TRACE ("the running instance keeps what it read");
        expectEntries (entriesOf (list), { { "Morlade", 47300, "lynx_aurora_n" }, { "Fenwick Audio", 47300, "focusrite" } });
    }
    EXPECT_EQ (log.count (" serverList, website found server: Morlade IP: 10.0.0.1 port: 47301 Converter: euphonix"), 1);
    EXPECT_EQ (log.count (" ServerList thread complete"), 1);

    const auto requests = web.serverListRequests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_TRUE (requests[0]["authorization"].isVoid()) << "no credential configured: no Authorization header";

    // The lower-case tag marks these as fetched entries, which the next instance will accept.
    expectEntries (storedEntries (userFile()),
                   { { "serverInfo:Morlade", 47301, "euphonix" }, { "serverInfo:Fenwick Audio", 47399, "focusrite" } });

    // The next instance reads them (demo mode keeps it from fetching again).
    auto xml = readUserFile();
    ASSERT_NE (xml, nullptr);
    xml->getChildByName ("settings")->setAttribute ("demoMode", "yes");
    ASSERT_TRUE (xml->writeTo (userFile()));
    UserSettings settings;
    ServerList next (settings);
    expectEntries (entriesOf (next), { { "Morlade", 47301, "euphonix" }, { "Fenwick Audio", 47399, "focusrite" } });
}

namespace
{
// One reply script with the state before and after it. An empty storedListings would still write a
// settings file, so "-" is what stands for no file at all.
struct ReplyCase
{
    const char* name;
    juce::String storedListings; // "serverInfo" entries before the fetch; "-" for a fresh file
    juce::String script;         // the stand-in's "server_replies"
    int requests;                // server-list requests made
    std::vector<Entry> stored;   // what the file holds afterwards
};

// The rows pin down two decisions: which lines of a reply count, and whether the resulting list
// replaces the stored one. It does when it has at least as many entries: one replaces one and two
// replace the built-in two, but two leave a stored three alone and one leaves the built-in pair.
std::vector<ReplyCase> replyCases()
{
    // A single stored entry, so that a reply with one usable line is long enough to replace it.
    // Its port 47350 is in none of the replies, which makes a list left in place easy to tell from
    // a new one.
    const auto initial = serverInfo ("Morlade", "47350", "euphonix");
    const auto three = initial + serverInfo ("Morlade", "47351", "euphonix") + serverInfo ("Morlade", "47352", "euphonix");
    const auto partner = ServiceConfig::defaults().partners[0].name;
    // Ports from 47300 to 47399 pass; 47299 and 47400 drop out without ending the reply. " 47300x"
    // reads as 47300, and a fifth token is ignored. A line with three tokens or an overlong one
    // ends the reply but keeps what came before it, so the good line after it is lost. An error
    // line at the start discards the whole reply and leads to a second request. A lone carriage
    // return also splits lines, so two scripted lines give three entries.
    return {
        { "PortFilter", "-", R"([{"lines": ["Morlade,10.0.0.1,47300,euphonix", "Morlade,10.0.0.2,47400,euphonix", "Morlade,10.0.0.3,47299,euphonix", "Morlade,10.0.0.4,47399,euphonix"]}])",
          1, { { "serverInfo:Morlade", 47300, "euphonix" }, { "serverInfo:Morlade", 47399, "euphonix" } } },
        { "PortWithABlankAndALetter", initial, R"([{"lines": ["Morlade,10.0.0.1, 47300x,euphonix,extra"]}])",
          1, { { "serverInfo:Morlade", 47300, "euphonix" } } },
        { "ErrorLineFirstThenAGoodReply", "-", R"([{"lines": ["error: busy", "Morlade,10.0.0.1,47301,euphonix"]}, {"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}])",
          2, { { "serverInfo:Morlade", 47301, "euphonix" }, { "serverInfo:Morlade", 47302, "euphonix" } } },
        { "ThreeTokensEndTheReply", initial, R"([{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.9,47300", "Morlade,10.0.0.2,47302,euphonix"]}])",
          1, { { "serverInfo:Morlade", 47301, "euphonix" } } },
        { "AShorterListLeavesTheStoredOne", three, R"([{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}])",
          1, { { "serverInfo:Morlade", 47350, "euphonix" }, { "serverInfo:Morlade", 47351, "euphonix" }, { "serverInfo:Morlade", 47352, "euphonix" } } },
        { "AnOverlongLineEndsTheReply", initial, R"([{"lines": ["Morlade,10.0.0.1,47301,euphonix", ")" + juce::String::repeatedString ("x", 5000) + R"(,a,47300,b", "Morlade,10.0.0.2,47302,euphonix"]}])",
          1, { { "serverInfo:Morlade", 47301, "euphonix" } } },
        { "CrLfAndALoneCrEndLines", "-", R"([{"lines": ["Morlade,10.0.0.1,47301,euphonix\r", "Morlade,10.0.0.2,47302,euphonix\rMorlade,10.0.0.3,47303,euphonix"]}])",
          1, { { "serverInfo:Morlade", 47301, "euphonix" }, { "serverInfo:Morlade", 47302, "euphonix" }, { "serverInfo:Morlade", 47303, "euphonix" } } },
        { "OneEntryAgainstTheTwoBuiltInOnes", "-", R"([{"lines": ["Morlade,10.0.0.1,47301,euphonix"]}])",
          1, { { "ServerInfo:Morlade", 47300, "lynx_aurora_n" }, { "ServerInfo:" + partner, 47300, "focusrite" } } },
    };
}

// GoogleTest finds this through the namespace of ReplyCase, so it must stay in the same one.
// Without it a failing case would be printed as raw bytes.
void PrintTo (const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

// Adds just the parameter interface, since the fixture already brings the test base class;
// TestWithParam would bring in a second one.
class ServerListReplyTest : public ServerListTest, public ::testing::WithParamInterface<ReplyCase>
{
};
} // namespace

TEST_P (ServerListReplyTest, DecidesWhatIsStored)
{
    requireStandIn();
    const auto& c = GetParam();
    // The script is pasted in as it stands, so it must be a complete JSON array.
    WebServiceStandIn web (juce::String (R"({"server_replies": )") + c.script + "}");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();
    if (c.storedListings != "-")
        writeSettings (c.storedListings, false);

    LogCapture log;
    {
        UserSettings settings;
        ServerList list (settings);
        ASSERT_TRUE (waitUntilDone (list, 30000));
        // True also in the rows where the stored list stays: a list that arrived but was too short
        // still counts as arrived.
        EXPECT_TRUE (list.hasWebListArrived());
    }
    EXPECT_EQ (web.serverListRequests().size(), c.requests);
    // One line for the thread, not for each request: the row with two requests expects one as
    // well.
    EXPECT_EQ (log.count (" ServerList thread complete"), 1);
    expectEntries (storedEntries (userFile()), c.stored);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (Replies, ServerListReplyTest, ::testing::ValuesIn (replyCases()),
                          [] (const ::testing::TestParamInfo<ReplyCase>& info) { return std::string (info.param.name); });

TEST_F (ServerListTest, SendsTheConfiguredCredential)
{
    requireStandIn();
    WebServiceStandIn web (R"({"server_list_credential": "list@morlade.example:s3cret", "server_replies": [{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}]})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig ("list@morlade.example:s3cret");
    {
        UserSettings settings;
        ServerList list (settings);
        ASSERT_TRUE (waitUntilDone (list, 30000));
        EXPECT_TRUE (list.hasWebListArrived());
    }
    const auto requests = web.serverListRequests();
    ASSERT_EQ (requests.size(), 1);
    // Basic authentication encodes user and password as one string joined by a colon, so the
    // configured text is encoded whole.
    EXPECT_EQ (requests[0]["authorization"].toString(), "Basic " + juce::Base64::toBase64 ("list@morlade.example:s3cret"));
}

TEST_F (ServerListTest, RefusesAServerWhoseCertificateItCannotVerify)
{
    requireStandIn();
    // Apart from the second argument this is the setup of a fetch that works, so the missing list
    // comes down to the certificate.
    WebServiceStandIn web (R"({"server_replies": [{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}]})",
                           false);
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();
    {
        UserSettings settings;
        ServerList list (settings);
        // Long enough for several tries at one per second; a later one must not get through
        // either.
        juce::Thread::sleep (3500);
        EXPECT_FALSE (list.hasWebListArrived());
    }
    EXPECT_EQ (web.serverListRequests().size(), 0) << "no request gets past the handshake";
    // The capital-S tag shows that the file still holds the built-in pair and nothing from the
    // reply.
    EXPECT_EQ (storedEntries (userFile()).front().name, "ServerInfo:Morlade");
}

TEST_F (ServerListTest, RetriesEverySecondUntilAConnectionSucceeds)
{
    requireStandIn();
    WebServiceStandIn web (R"({"refuse_first": 3, "server_replies": [{"lines": ["Morlade,10.0.0.1,47301,euphonix", "Morlade,10.0.0.2,47302,euphonix"]}]})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();

    LogCapture log;
    UserSettings settings;
    ServerList list (settings);
    ASSERT_TRUE (waitUntilDone (list, 30000));
    EXPECT_TRUE (list.hasWebListArrived());

    const auto all = web.connections();
    // Three refusals and one request. Must hold before the entries are indexed below.
    ASSERT_EQ (all.size(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (all[i]["kind"].toString(), "refused");
    EXPECT_EQ (all[3]["kind"].toString(), "request");
#ifdef TESSIVAR_TEST_SANITIZED
    const double longestGap = 8.0; // each refused handshake is slow there
#else
    const double longestGap = 4.0; // generous: loaded CI machines
#endif
    // Four connections give three gaps. The lower bound sits a little under one second to allow
    // for timer and measuring error, and it catches a loop that retries without a pause.
    for (int i = 1; i < all.size(); ++i)
    {
        const double gap = (double) all[i]["t"] - (double) all[i - 1]["t"];
        EXPECT_GT (gap, 0.9) << i;
        EXPECT_LT (gap, longestGap) << i;
    }
    // A refused connection is an expected state and must not surface as a logged exception.
    EXPECT_EQ (log.countStartingWith (" exception: "), 0);
}

TEST_F (ServerListTest, DestructionCutsAHangingRequestShort)
{
    requireStandIn();
    WebServiceStandIn web (R"({"server_replies": [{"hang": true}]})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();

    LogCapture log;
    // Held by pointer so that the list can be destroyed alone and timed. The settings are made
    // first and outlive the list, which was given a reference to them.
    auto settings = std::make_unique<UserSettings>();
    auto list = std::make_unique<ServerList> (*settings);
    // Without this wait the list could be gone before its request began, and the test would pass
    // without meeting the hang.
    ASSERT_TRUE (web.waitForConnections (1, 10000));
    juce::Thread::sleep (200); // the request is waiting for its answer now

    const auto start = juce::Time::getMillisecondCounterHiRes();
    list.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2500.0 * tessivar::test::slowBuild());
    // Quick destruction alone could also mean a thread given up on. No such line and one
    // completion line show that the thread ended by itself.
    EXPECT_EQ (log.countStartingWith (" thread ServerList did not exit"), 0);
    EXPECT_EQ (log.count (" ServerList thread complete"), 1);
    // An interrupted fetch stores nothing of its own: the built-in pair is still there under its
    // capital-S tag.
    expectEntries (storedEntries (userFile()), { { "ServerInfo:Morlade", 47300, "lynx_aurora_n" },
                                                 { "ServerInfo:" + ServiceConfig::defaults().partners[0].name, 47300, "focusrite" } });
}
