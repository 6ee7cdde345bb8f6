// The plug-in's one way to a web page: link names resolved through a fixed table, addresses
// checked, and the browser started without a shell. A stand-in "xdg-open" first on PATH
// records the arguments it was started with.
#include <gtest/gtest.h>

#include "helpers/BrowserStandIn.h"
#include "helpers/ScopedLogCapture.h"
#include "settings/ServiceConfig.h"
#include "ui/UiTexts.h"
#include "ui/UrlOpener.h"


namespace
{
// The port belongs to the name: the same string is written to the settings, listed as an allowed
// host and expected in the address.
constexpr const char* host = "credits.example.test:8443";
} // namespace

TEST (UrlOpenerTest, CreditsStartsTheBrowserOnceWithTheAddressAsItsOneArgument)
{
    const tessivar::test::BrowserStandIn browser;

    const auto config = ServiceConfig::getFile();
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    // The file has to be in place before the link is opened, because the expected address is built
    // from the host it names.
    ASSERT_TRUE (config.replaceWithText ("<service host=\"" + juce::String (host) + "\"/>\n"));

    ScopedLogCapture log;
    EXPECT_TRUE (UrlOpener::open (UiTexts::creditsLink));
    // The browser is a separate process, so its record may appear some time after open() has
    // returned.
    const auto args = browser.waitForStarts (1);
    // The address must arrive as a single entry. The "--end" after it comes from the recording
    // script and shows that no further argument followed.
    const juce::StringArray expected { "https://" + juce::String (host) + "/credits/", juce::String ("--end") };
    EXPECT_EQ (args, expected);
    EXPECT_TRUE (log.contains (UiTexts::opened + juce::String (UiTexts::creditsLink)));
}

TEST (UrlOpenerTest, UnknownNamesAndUnsafeAddressesStartNothingAndAreLogged)
{
    const tessivar::test::BrowserStandIn browser;
    const juce::String h (host);

    struct Case
    {
        // Serves as the link name as well, so it must be unique: the map below would keep just the
        // last address of a repeated name.
        const char* name;
        juce::String address;
    };
    // The cases vary the address accepted above. In "host as a prefix" the text begins with the
    // allowed host but goes on to credits.example.test:8443.evil.test, so the host has to be
    // compared whole.
    const Case cases[] = {
        { "other scheme", "http://" + h + "/credits/" },
        { "scheme in capitals", "HTTPS://" + h + "/credits/" },
        { "no host", "https:///credits/" },
        { "host not configured", "https://www.example.org/credits/" },
        { "host as a prefix", "https://" + h + ".evil.test/credits/" },
        { "user part", "https://user@" + h + "/credits/" },
        { "user and password", "https://user:secret@" + h + "/credits/" },
        { "blank", "https://" + h + "/cred its/" },
        { "single quote", "https://" + h + "/credits/'" },
        { "double quote", "https://" + h + "/credits/\"" },
        { "command substitution", "https://" + h + "/$(touch pwned)/" },
        { "backtick", "https://" + h + "/`id`/" },
        { "semicolon", "https://" + h + "/credits/;id" },
        { "line break", "https://" + h + "/credits/\nid" },
    };

    std::map<juce::String, juce::String> links;
    for (const auto& c : cases)
        links[c.name] = c.address;
    const UrlOpener opener (links, { h });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh capture for each case, so that a message logged for an earlier one cannot
        // satisfy the check.
        ScopedLogCapture log;
        EXPECT_FALSE (opener.openLink (c.name));
        EXPECT_TRUE (log.contains (UiTexts::unsafeAddress + juce::String (c.name)));
    }

    {
        SCOPED_TRACE ("unknown name");
        ScopedLogCapture log;
        // A full address is not a link name, so it is refused even though the same address opens
        // when reached through its name.
        EXPECT_FALSE (UrlOpener::open ("https://" + h + "/credits/"));
        EXPECT_FALSE (opener.openLink ("terms"));
        EXPECT_TRUE (log.contains (UiTexts::unknownLink + juce::String ("terms")));
    }

    // A start would show up from another process with some delay, so counting at once could miss
    // it.
    juce::Thread::sleep (300);
    EXPECT_EQ (browser.countStarts(), 0);
}

TEST (UrlOpenerTest, AFailedStartIsReported)
{
    ScopedLogCapture log;
    // The third argument takes the place of the real start. It checks that the command is the
    // program followed by the address, then returns false as a failed start would.
    const UrlOpener opener ({ { UiTexts::creditsLink, "https://www.morlade.com/credits/" } }, { "www.morlade.com" },
                            [] (const juce::StringArray& command)
                            {
                                EXPECT_EQ (command, juce::StringArray ({ "xdg-open", "https://www.morlade.com/credits/" }));
                                return false;
                            });
    EXPECT_FALSE (opener.openLink (UiTexts::creditsLink));
    EXPECT_TRUE (log.contains (UiTexts::launchFailed + juce::String (UiTexts::creditsLink)));
}
