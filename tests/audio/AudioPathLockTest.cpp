// The audio path's lock: the audio thread's try fails exactly while a rebuild holds the path
// (also one that entered twice on its thread), and a rebuild waits for the block that holds it.
#include <gtest/gtest.h>

#include "audio/AudioPathLock.h"
#include "helpers/SlowBuild.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
bool audioBlockGetsThePath (AudioPathLock& lock)
{
    bool locked = false;
    std::thread audio ([&] { locked = AudioPathLock::AudioScope (lock).isLocked(); });
    audio.join();
    return locked;
}
} // namespace

TEST (AudioPathLockTest, TheAudioBlockFindsThePathTakenExactlyWhileARebuildHoldsIt)
{
    AudioPathLock lock;
    EXPECT_TRUE (audioBlockGetsThePath (lock));
    {
        const AudioPathLock::RebuildScope outer (lock);
        EXPECT_FALSE (audioBlockGetsThePath (lock));
        {
            // A rebuild that calls into another step which rebuilds too: the same thread enters again.
            const AudioPathLock::RebuildScope inner (lock);
            EXPECT_FALSE (audioBlockGetsThePath (lock));
        }
        EXPECT_FALSE (audioBlockGetsThePath (lock)) << "the inner scope's end gave the path back early";
    }
    EXPECT_TRUE (audioBlockGetsThePath (lock));

    // A failed try leaves nothing behind.
    {
        const AudioPathLock::AudioScope first (lock);
        ASSERT_TRUE (first.isLocked());
        EXPECT_FALSE (AudioPathLock::AudioScope (lock).isLocked());
    }
    EXPECT_TRUE (audioBlockGetsThePath (lock));
}

TEST (AudioPathLockTest, ARebuildWaitsForTheBlockThatHoldsThePath)
{
    AudioPathLock lock;
    std::atomic<bool> blockEnded { false }, rebuilt { false };
    std::atomic<bool> rebuiltWhileBlockRan { false };
    std::thread rebuilder;
    {
        const AudioPathLock::AudioScope block (lock);
        ASSERT_TRUE (block.isLocked());
        rebuilder = std::thread ([&] {
            const AudioPathLock::RebuildScope rebuild (lock);
            rebuiltWhileBlockRan = ! blockEnded.load();
            rebuilt = true;
        });
        std::this_thread::sleep_for (std::chrono::milliseconds (tessivar::test::scaledMs (20)));
        EXPECT_FALSE (rebuilt.load());
        blockEnded = true;
    }
    rebuilder.join(); // the block's end lets it through
    EXPECT_TRUE (rebuilt.load());
    EXPECT_FALSE (rebuiltWhileBlockRan.load());
}
