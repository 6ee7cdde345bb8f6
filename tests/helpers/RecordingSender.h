#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/TestFraming.h"
#include "protocol/Framing.h"
#include "protocol/Sender.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessivar::test
{
/** A sender whose writes are recorded instead of reaching a socket; the first write can be held
    until the test releases it, which keeps the rest of the queue waiting. Owned by one test. */
class RecordingSender : public Sender
{
public:
    /** socketFd: a socket that dropConnection() shuts down (it is duplicated), or -1. */
    explicit RecordingSender (bool holdFirstWrite, std::atomic<int>* writeCount = nullptr, int socketFd = -1)
        : Sender (nullptr, SocketShutdownHandle (socketFd)), holding (holdFirstWrite), count (writeCount)
    {
    }

    /** One recorded write: its message type, its payload, the thread that wrote it and whether
        that was the send thread (a queued message) rather than the caller (sendNow). */
    struct Write
    {
        int type;
        std::string payload;
        std::thread::id thread;
        bool queued;
    };

    std::vector<Write> writes()
    {
        std::lock_guard<std::mutex> l (lock);
        return records;
    }

    void clearRecords()
    {
        std::lock_guard<std::mutex> l (lock);
        records.clear();
        written.clear();
        payloads.clear();
    }

    // As the Sender's own destructor: the thread is told to end before the held write returns.
    ~RecordingSender() override
    {
        requestStop();
        release();
        stopSending();
    }

    void release()
    {
        std::lock_guard<std::mutex> l (lock);
        holding = false;
        changed.notify_all();
    }

    bool waitForWrites (size_t count, int timeoutMs = scaledMs (5000))
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return written.size() >= count; });
    }

    std::vector<std::string> writtenPayloads()
    {
        std::lock_guard<std::mutex> l (lock);
        return payloads;
    }

    std::vector<int> writtenTypes()
    {
        std::lock_guard<std::mutex> l (lock);
        return written;
    }

    /** How many frames each socket write carried, in order. */
    std::vector<size_t> framesPerWrite()
    {
        std::lock_guard<std::mutex> l (lock);
        return batches;
    }

protected:
    bool writeFrames (const uint8_t* frames, size_t numBytes) override
    {
        // Counted by the tests' own framing, not the client's.
        framing::FrameSplitter splitter;
        splitter.feed (std::string (reinterpret_cast<const char*> (frames), numBytes));
        size_t numFrames = 0;
        for (std::string payload; splitter.next (payload) == framing::FrameSplitter::Result::frame;)
            ++numFrames;
        {
            std::lock_guard<std::mutex> l (lock);
            batches.push_back (numFrames);
        }
        return Sender::writeFrames (frames, numBytes); // one recorded write per frame from here
    }

    bool writeFrame (const juce::MemoryBlock& payload) override
    {
        ClientAudio::msg_base parsed;
        parsed.ParseFromArray (payload.getData(), (int) payload.getSize());
        std::unique_lock<std::mutex> l (lock);
        written.push_back (parsed.msg_type());
        const auto* current = juce::Thread::getCurrentThread();
        records.push_back ({ parsed.msg_type(),
                             std::string (static_cast<const char*> (payload.getData()), payload.getSize()),
                             std::this_thread::get_id(), current != nullptr && current->getThreadName() == "Sender" });
        payloads.emplace_back (static_cast<const char*> (payload.getData()), payload.getSize());
        if (count != nullptr)
            ++*count;
        changed.notify_all();
        changed.wait (l, [this] { return ! holding; });
        return true;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool holding;
    std::atomic<int>* count;
    std::vector<int> written;
    std::vector<size_t> batches;
    std::vector<std::string> payloads;
    std::vector<Write> records;
};

} // namespace tessivar::test
