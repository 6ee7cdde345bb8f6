#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace audioserver
{
class FrameSocket;

/** The queue of bytes going to one client and the thread that writes them. Items leave strictly
    in the order they were queued; an item may carry a time before which it is not written (a
    delayed reply holds back everything queued after it, so replies never overtake each other).
    After an item has been written, its follow-up can close the socket or hold the stream (write
    nothing more, which is how a connection falls silent).
    Owned by its ClientConnection; its thread runs from start() until stop(). */
class Outbox
{
public:
    enum class Then
    {
        carryOn,
        close,   // shut the socket down after writing this item
        hold     // write nothing more after this item
    };

    /** More items than this waiting (a client that has stopped reading) and new ones are dropped. */
    static constexpr size_t maxWaiting = 20000;

    explicit Outbox (FrameSocket& socket);
    ~Outbox();

    // [network] connection's threads
    void start (std::function<void()> onWriteFailed);
    void stop();

    // [any]
    enum class Pushed
    {
        queued,
        dropped,   // the stream is held or the outbox is stopping
        full       // too much is waiting already
    };
    Pushed push (std::string bytes, int delayMs = 0, Then then = Then::carryOn);

    /** How many items wait to be written. */
    size_t waiting() const;

private:
    struct Item
    {
        std::chrono::steady_clock::time_point due;
        std::string bytes;
        Then then;
    };

    void run();

    FrameSocket& socket;
    std::function<void()> writeFailed;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<Item> items;
    bool held = false;
    bool stopping = false;
    std::thread thread;
};
} // namespace audioserver
