// The secret store against a real Secret Service (gnome-keyring on a private bus) and without one.
#include "helpers/PrivateSecretService.h"
#include "settings/SecretStore.h"

#include <gtest/gtest.h>

using tessivar::test::NoSecretService;
using tessivar::test::PrivateSecretService;

TEST (SecretStoreTest, KeepsOnePasswordPerEmailAddress)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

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

    ASSERT_EQ (SecretStore::store ("ascii@example.com", "replaced"), SecretStore::Result::ok);
    juce::String found;
    EXPECT_EQ (SecretStore::lookup ("ascii@example.com", found), SecretStore::Result::ok);
    EXPECT_EQ (found, "replaced");

    EXPECT_EQ (SecretStore::remove ("ascii@example.com"), SecretStore::Result::ok);
    EXPECT_EQ (SecretStore::lookup ("ascii@example.com", found), SecretStore::Result::notFound);
    EXPECT_EQ (found, "");
    EXPECT_EQ (SecretStore::lookup ("ASCII@example.com", found), SecretStore::Result::notFound);
}

TEST (SecretStoreTest, ReportsUnavailableWithoutAStore)
{
    NoSecretService none;
    juce::String found = "stale";
    EXPECT_EQ (SecretStore::store ("a@example.com", "x"), SecretStore::Result::unavailable);
    EXPECT_EQ (SecretStore::lookup ("a@example.com", found), SecretStore::Result::unavailable);
    EXPECT_EQ (found, "");
    EXPECT_EQ (SecretStore::remove ("a@example.com"), SecretStore::Result::unavailable);
}
