// The secret store against a real Secret Service (gnome-keyring on a private bus) and without one.
#include "helpers/PrivateSecretService.h"
#include "settings/SecretStore.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using tessivar::test::NoSecretService;
using tessivar::test::PrivateSecretService;
using tessivar::test::SpawnedProcess;

// Stores several entries before reading any back, then replaces and removes one of them, so that
// entries sharing a slot by mistake would show.
TEST (SecretStoreTest, KeepsOnePasswordPerEmailAddress)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

    // Both halves are tried with text outside ASCII and with quotes, colons and a backslash, which
    // would break if they were pasted into a query or a joined string. An empty address is a key
    // like the others.
    const std::pair<juce::String, juce::String> entries[] = {
        { "ascii@example.com", "plain-password" },
        { juce::CharPointer_UTF8 ("j\xc3\xbcrgen@example.com"), juce::CharPointer_UTF8 ("\xe5\xaf\x86\xe7\xa0\x81 \xf0\x9f\x94\x91") },
        { "", "empty address" },
        { "quote\"and'colon:@example.com", "a:b\"c'd\\e" },
    };
    for (const auto& [email, password] : entries)
        ASSERT_EQ (SecretStore::store (email, password), SecretStore::Result::ok) << email;

    for (const auto& [email, password] : entries)
    {
        SCOPED_TRACE (email);
        juce::String found;
        EXPECT_EQ (SecretStore::lookup (email, found), SecretStore::Result::ok);
        EXPECT_EQ (found, password);
    }

    // A second store for the same address overwrites the first password and still answers ok; it
    // is neither refused nor kept beside the old one.
    ASSERT_EQ (SecretStore::store ("ascii@example.com", "replaced"), SecretStore::Result::ok);
    juce::String found;
    EXPECT_EQ (SecretStore::lookup ("ascii@example.com", found), SecretStore::Result::ok);
    EXPECT_EQ (found, "replaced");

    EXPECT_EQ (SecretStore::remove ("ascii@example.com"), SecretStore::Result::ok);
    EXPECT_EQ (SecretStore::lookup ("ascii@example.com", found), SecretStore::Result::notFound);
    // The variable still held "replaced" from the lookup before, so this shows that a lookup
    // without a match empties the caller's string.
    EXPECT_EQ (found, "");
    EXPECT_EQ (SecretStore::lookup ("ASCII@example.com", found), SecretStore::Result::notFound);
}

// gnome-keyring learns of a new caller only when its main loop is idle, and a busy one aborts on a
// first request that needs to know the caller (OpenSession). Every connection the store opens
// therefore starts with ReadAlias, which needs nothing of the kind.
TEST (SecretStoreTest, EachConnectionFirstAsksWhatTheKeyringAnswersForStrangers)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

    // Has to be listening before the first store call, or the opening request of a connection
    // could be missed. It watches the private bus of this service, and the match rule lets through
    // method calls to the secrets service.
    SpawnedProcess monitor ({ "dbus-monitor", "--address", service.busAddress(),
                              "type='method_call',destination='org.freedesktop.secrets'" });
    // The monitor says it has joined by losing its own name.
    std::string line;
    // An empty line ends the wait as well, and the assertion below then tells that apart from the
    // monitor having joined.
    do
        line = monitor.readLine (tessivar::test::scaledMs (10000));
    while (! line.empty() && line.find ("member=NameLost") == std::string::npos);
    ASSERT_FALSE (line.empty()) << "dbus-monitor did not start (is the dbus-bin package installed?)";

    juce::String found;
    ASSERT_EQ (SecretStore::store ("ana@example.org", "pw"), SecretStore::Result::ok);
    ASSERT_EQ (SecretStore::lookup ("ana@example.org", found), SecretStore::Result::ok);
    ASSERT_EQ (SecretStore::remove ("ana@example.org"), SecretStore::Result::ok);

    const std::regex call (R"(^method call .* sender=(\S+) -> destination=org\.freedesktop\.secrets .* member=(\w+))");
    // Maps a sender, which is one bus connection, to its first method. emplace leaves an existing
    // key alone, so later requests of the same connection do not overwrite the entry.
    std::map<std::string, std::string> firstRequest;
    int requests = 0;
    while (! (line = monitor.readLine (tessivar::test::scaledMs (500))).empty())
        if (std::smatch m; std::regex_search (line, m, call))
        {
            ++requests;
            firstRequest.emplace (m[1], m[2]);
        }
    EXPECT_EQ (firstRequest.size(), 3u) << "one connection per call";
    // Three connections with one or two requests each would give at most six. A seventh proves
    // that real work followed the opening ReadAlias and was seen by the monitor.
    EXPECT_GT (requests, 6);
    for (const auto& [sender, member] : firstRequest)
        EXPECT_EQ (member, "ReadAlias") << sender;
}

TEST (SecretStoreTest, ReportsUnavailableWithoutAStore)
{
    NoSecretService none;
    // Starts filled so that the emptying by a failed lookup can be seen.
    juce::String found = "stale";
    EXPECT_EQ (SecretStore::store ("a@example.com", "x"), SecretStore::Result::unavailable);
    EXPECT_EQ (SecretStore::lookup ("a@example.com", found), SecretStore::Result::unavailable);
    EXPECT_EQ (found, "");
    EXPECT_EQ (SecretStore::remove ("a@example.com"), SecretStore::Result::unavailable);
}
