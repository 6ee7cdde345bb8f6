// The window beside the threads that touch the rack configuration: the Session's thread
// rewriting "rack" from the server's configuration messages (under the rack lock, then
// "received config"), the host saving its state on a thread of its own, and the window
// rebuilding its strips on the message thread meanwhile. Run under ThreadSanitizer, it must stay
// clean; in any build the window ends up showing what "rack" holds.
#include <gtest/gtest.h>

#include "helpers/EditorWindow.h"
#include "helpers/SlowBuild.h"
#include "protocol/Messages.h"
#include "session/SessionTexts.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace tessivar::test;

TEST (EditorThreadsTest, RackRewritesStateSavesAndRebuildsDoNotRace)
{
    EditorWindow f;
    ASSERT_TRUE (f.connect());
    f.setRack ({ { 5, 7 } }, 0);
    auto editor = f.open();

    const std::vector<Messages::RackRow> shapes[] = {
        { { 5, 7 }, { 6, 200 }, { 8, 8 } },
        { { 8, 8 } },
        {},
        { { 6, 200 }, { 5, 200 }, { 7, 200 }, { 8, 8 }, { 5, 7 }, { 6, 200 }, { 8, 8 }, { 5, 7 }, { 6, 200 }, { 8, 8 } },
        { { 42, 42 }, { 5, 7 } },
    };
    constexpr int numConfigs = 59; // the last one has ten rows

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 };
    std::thread server ([&]
    {
        // As the connection's reader does: each message goes to the Session's thread, whose
        // handler rewrites "rack" and broadcasts "received config".
        for (int i = 0; i < numConfigs; ++i)
        {
            const auto bytes = Messages::makeConfigure (shapes[(size_t) i % std::size (shapes)])->SerializeAsString();
            SessionTestAccess::receive (f.session(), juce::MemoryBlock (bytes.data(), bytes.size()));
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });
    std::thread host ([&] {
        // As often as a host that saves after every edit, with a pause between saves: the rack
        // lock is left for the other threads now and then, as a host leaves it.
        while (! stop)
        {
            juce::MemoryBlock state;
            f.processor.getStateInformation (state);
            saves += state.getSize() > 0 ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledMs (60000);
    while (f.log.count (" received config") < numConfigs && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (10);
    server.join();
    f.drain();
    pumpMessages (100);
    stop = true;
    host.join();

    EXPECT_EQ (f.log.count (" received config"), numConfigs);
    EXPECT_GT (saves.load(), 0);
    // The last configuration: ten rows, of which the window builds nine.
    const auto rack = f.rack();
    ASSERT_EQ (rack.getNumChildren(), 9) << "the Session keeps nine rows";
    ASSERT_EQ (editor->strips.size(), 9u);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (editor->strips[(size_t) i]->getLeftEquipId(), (int) rack.getChild (i).getProperty (StateKeys::left));
    EXPECT_EQ (editor->selectedStrip, 0);
    editor.reset();
    f.disconnect();
}

// A Linux VST3 host builds the window on its own thread while it holds the message manager's
// lock, with the plug-in connected and a full rack of units: nothing of the panels is built off
// the message thread (any framework or plug-in assertion fails the test), and the strips, their
// panels and the connected children appear once the message thread has run.
TEST (EditorThreadsTest, AWindowBuiltOnTheHostsThreadBuildsItsPanelsOnTheMessageThread)
{
    EditorWindow f;
    ASSERT_TRUE (f.connect());
    const std::vector<std::pair<int, int>> rows { { 5, 7 }, { 8, 8 }, { 6, 200 }, { 8, 8 }, { 5, 7 }, { 6, 200 }, { 8, 8 }, { 5, 7 }, { 8, 8 } };
    f.setRack (rows, 2);

    std::unique_ptr<MainEditor> editor;
    std::atomic<bool> built { false };
    std::thread host ([&]
    {
        const juce::MessageManagerLock lock;
        editor = f.open();
        built = true;
    });
    const bool returned = pumpUntil ([&] { return built.load(); }, scaledMs (10000));
    host.join();
    ASSERT_TRUE (returned) << "stalled: the host's thread did not get the window built";
    ASSERT_NE (editor, nullptr);

    ASSERT_TRUE (pumpUntil ([&] { return editor->strips.size() == rows.size() && editor->watchList != nullptr; }, scaledMs (5000)))
        << "stalled: the strips were not built on the message thread";
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE ("strip " + std::to_string (i));
        ASSERT_NE (editor->strips[i]->titleComp, nullptr);
        EXPECT_NE (editor->strips[i]->titleComp->panel, nullptr);
        EXPECT_EQ (editor->strips[i]->getLeftEquipId(), rows[i].first);
    }
    EXPECT_EQ (editor->selectedStrip, 2);
    EXPECT_NE (editor->offlineStrip, nullptr);
    EXPECT_NE (editor->batchPanel, nullptr);
    editor.reset();
    f.disconnect();
}
