#pragma once

#include "protocol/Sender.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace tessivar::test
{
/** A sender whose writes are recorded instead of reaching a socket; the first write can be held
    until the test releases it, which keeps the rest of the queue waiting. Owned by one test. */
class RecordingSender : public Sender
{
public:
    explicit RecordingSender (bool holdFirstWrite, std::atomic<int>* writeCount = nullptr)
        : Sender (nullptr, SocketShutdownHandle()), holding (holdFirstWrite), count (writeCount)
    {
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

    bool waitForWrites (size_t count, int timeoutMs = 5000)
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

protected:
    bool writeFrame (const juce::MemoryBlock& payload) override
    {
        ClientAudio::msg_base parsed;
        parsed.ParseFromArray (payload.getData(), (int) payload.getSize());
        std::unique_lock<std::mutex> l (lock);
        written.push_back (parsed.msg_type());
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
    std::vector<std::string> payloads;
};

} // namespace tessivar::test
