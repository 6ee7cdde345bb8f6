// Closing the plug-in while the web service leaves its requests hanging: the sign-in and the
// server list are each held by a service that takes the connection and never answers (not even
// the secure handshake), and the Session still goes within about a second.
#include "helpers/LogCapture.h"
#include "helpers/LoopbackListener.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SlowBuild.h"
#include "helpers/TestProcessor.h"
#include "session/Session.h"
#include "settings/ServiceConfig.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tessivar::test;

namespace
{
class SessionCloseTest : public SettingsFixture
{
};
} // namespace

TEST_F (SessionCloseTest, ClosingWhileTheWebServiceNeverAnswersReturnsWithinASecond)
{
    LoopbackListener web; // accepts and never says a word
    ASSERT_GT (web.port(), 0);
    const auto file = ServiceConfig::getFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<service host=\"127.0.0.1:" + juce::String (web.port()) + "\"/>\n"));

    LogCapture log;
    TestProcessor processor;
    auto session = std::make_unique<Session> (&processor, &processor.treeState);
    processor.attachState();
    session->setEmail ("ana@example.org");
    session->setPassword ("s3cret pass");
    session->tryToConnect();

    // The sign-in's request and the server list's, both taken and left hanging.
    std::vector<TestSocket> held;
    for (int i = 0; i < 2; ++i)
    {
        held.push_back (web.accept (scaledMs (10000)));
        ASSERT_TRUE (held.back().isOpen()) << "request " << i << " never came (the machine stalled?)";
    }
    juce::Thread::sleep (scaledMs (200)); // both wait for the handshake's answer now

    const auto start = juce::Time::getMillisecondCounterHiRes();
    session.reset();
    const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (tookMs, 1000.0 * slowBuild()) << "closing held the host for " << tookMs << " ms";
    EXPECT_EQ (log.countStartingWith (" thread "), 0) << "a thread did not exit in time";
}
