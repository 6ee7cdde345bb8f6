// The status strip against the stand-in audio server: empty boxes while disconnected, the
// balance and hourly cost from the server's status replies while connected, the balance's frame
// by what is left, and "Add", which opens the credits page once through the URL opener.
#include <gtest/gtest.h>

#include "editor/watch/StatusComp.h"
#include "helpers/BrowserStandIn.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "settings/ServiceConfig.h"

#include <cmath>
#include <limits>

using namespace tessivar::test;

namespace
{
using StatusCompTest = SettingsFixture;

juce::Colour outline (const juce::Label& box)
{
    return box.findColour (juce::Label::outlineColourId);
}
} // namespace

TEST_F (StatusCompTest, ShowsTheAccountWhileConnectedWithTheBalanceFramedByWhatIsLeft)
{
    ServerSession f;
    StatusComp strip (&f.session);
    strip.setSize (120, 150);
    const auto& balance = strip.getBalanceBox();
    const auto& cost = strip.getCostBox();

    strip.refresh();
    EXPECT_TRUE (balance.getText().isEmpty());
    EXPECT_TRUE (cost.getText().isEmpty());
    EXPECT_EQ (outline (balance), juce::Colour (StatusComp::idleColour));
    snapshotToPng (strip, "status-strip-disconnected", juce::Colour (0xff222222));

    ASSERT_TRUE (f.connect());
    strip.refresh();
    EXPECT_EQ (balance.getText(), "0.00 cr") << "connected, before any status reply";
    // A balance of zero falls in the lowest band, so the frame leaves the idle colour as soon as
    // the connection is up.
    EXPECT_EQ (outline (balance), juce::Colour (StatusComp::outColour));
    EXPECT_EQ (cost.getText(), "0.00 cr/hr");

    // Each limit belongs to the band below it: 5 is still out and 5.01 low, 20 is still low and
    // 20.01 plenty. Neighbouring rows differ in balance, so the wait in the loop cannot be
    // satisfied by the previous reply.
    const struct
    {
        const char* credits;
        const char* shown;
        juce::uint32 frame;
    } cases[] = {
        { "20", "20.00 cr", StatusComp::lowColour },     { "20.01", "20.01 cr", StatusComp::plentyColour },
        { "5", "5.00 cr", StatusComp::outColour },       { "5.01", "5.01 cr", StatusComp::lowColour },
        { "-3.5", "-3.50 cr", StatusComp::outColour },   { "12.5", "12.50 cr", StatusComp::lowColour },
        { "250", "250.00 cr", StatusComp::plentyColour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.credits);
        ASSERT_TRUE (f.server.control (std::string ("credits ") + c.credits));
        ASSERT_TRUE (f.server.control ("status"));
        // 20.01 has no exact binary form. Narrowing the parsed value to float rounds it as a float
        // balance is rounded, so the equality below can hold.
        const auto wanted = (float) juce::String (c.credits).getDoubleValue();
        ASSERT_TRUE (pumpUntil ([&] { return f.session.getCreditBalance() == wanted; }));
        strip.refresh();
        EXPECT_EQ (balance.getText(), c.shown);
        EXPECT_EQ (outline (balance), juce::Colour (c.frame));
        EXPECT_EQ (outline (cost), juce::Colour (StatusComp::idleColour)) << "the cost's frame never changes";
    }

    // The cost follows the priced units of the rack: UA_1176 at 2 minutes a credit.
    ASSERT_TRUE (f.server.control ("configure 11:11"));
    ASSERT_TRUE (f.server.control ("status"));
    ASSERT_TRUE (pumpUntil ([&] { return f.session.getCreditCostPerHour() > 29.9f; }));
    strip.refresh();
    // Two minutes a credit makes 60 / 2 = 30 credits an hour.
    EXPECT_EQ (cost.getText(), "30.00 cr/hr");
    snapshotToPng (strip, "status-strip-connected", juce::Colour (0xff222222));

    f.disconnect();
    ASSERT_TRUE (pumpUntil ([&] { return ! f.session.isConnected(); }));
    strip.refresh();
    EXPECT_TRUE (balance.getText().isEmpty());
    EXPECT_TRUE (cost.getText().isEmpty());
    EXPECT_EQ (outline (balance), juce::Colour (StatusComp::idleColour));
}

// NaN fails every comparison, so it gets the lowest band only if that band is what remains when
// neither "above 20" nor "above 5" holds. The nextafter rows take the smallest float above each
// limit, closer than any decimal in the table of the connected test.
TEST_F (StatusCompTest, ABalanceThatIsNotANumberIsRed)
{
    const struct
    {
        float balance;
        juce::uint32 frame;
    } cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), StatusComp::outColour },
        { -std::numeric_limits<float>::infinity(), StatusComp::outColour },
        { std::numeric_limits<float>::infinity(), StatusComp::plentyColour },
        { std::nextafter (20.0f, 30.0f), StatusComp::plentyColour },
        { 20.0f, StatusComp::lowColour },
        { std::nextafter (5.0f, 10.0f), StatusComp::lowColour },
        { 5.0f, StatusComp::outColour },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.balance);
        EXPECT_EQ (StatusComp::balanceColour (c.balance), juce::Colour (c.frame));
    }
}

TEST_F (StatusCompTest, AddOpensTheCreditsPageOnceAndTheLayoutFitsTheStrip)
{
    BrowserStandIn browser;
    ServerSession f;
    // The opener reads the service configuration at each click; the Session was made with one
    // that keeps its own fetches local.
    ASSERT_TRUE (ServiceConfig::getFile().replaceWithText ("<service host=\"svc.example.test\"/>\n"));
    StatusComp strip (&f.session);
    // The strip starts at y = 585 and ends at 735, below the 720 window. "Add" ends at 585 + 125 =
    // 710 and so stays reachable.
    strip.setBounds (1230 - 120, 720 - 135, 120, 150);

    EXPECT_EQ (strip.getCostBox().getBounds(), juce::Rectangle<int> (10, 25, 90, 20));
    EXPECT_EQ (strip.getBalanceBox().getBounds(), juce::Rectangle<int> (10, 70, 90, 20));
    EXPECT_EQ (strip.getAddButton().getBounds(), juce::Rectangle<int> (27, 105, 60, 20));
    EXPECT_LE (strip.getAddButton().getBottom() + strip.getY(), 720) << "\"Add\" stays inside the window";
    // The captions stand directly above their boxes.
    for (const auto& [captionText, box] : { std::pair ("Cost: ", &strip.getCostBox()), std::pair ("Balance: ", &strip.getBalanceBox()) })
    {
        SCOPED_TRACE (captionText);
        // Stays null when no child label carries the text, and the assertion below then stops the
        // test before the pointer is used.
        const juce::Label* caption = nullptr;
        for (auto* child : strip.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == captionText)
                caption = label;
        ASSERT_NE (caption, nullptr);
        EXPECT_EQ (caption->getAttachedComponent(), box);
        EXPECT_EQ (caption->getBottom(), box->getY());
        EXPECT_EQ (caption->getX(), box->getX());
    }
    EXPECT_EQ (strip.getAddButton().getButtonText(), "Add");

    strip.getAddButton().triggerClick();
    pumpMessages (100);
    const auto starts = browser.waitForStarts (1);
    // The wait above returns once one start is seen. The extra time lets a mistaken second start
    // arrive before the count.
    pumpMessages (300);
    EXPECT_EQ (browser.countStarts(), 1);
    EXPECT_EQ (starts, juce::StringArray ({ "https://svc.example.test/credits/", "--end" }));
}
