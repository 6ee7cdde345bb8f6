/*
 * Carries bytes from the pushing threads to one socket through a queue under a mutex, emptied by a
 * single writer thread. The lock is released around the socket write, so push() need not wait for
 * a client that reads slowly. Once held is set the queue stays empty and new items are dropped.
 */
#include "Outbox.h"

#include "FrameSocket.h"

namespace audioserver
{
Outbox::Outbox (FrameSocket& s) : socket (s) {}

Outbox::~Outbox()
{
    stop();
}

void Outbox::start (std::function<void()> onWriteFailed)
{
    writeFailed = std::move (onWriteFailed);
    thread = std::thread ([this] { run(); });
}

void Outbox::stop()
{
    {
        std::lock_guard<std::mutex> guard (lock);
        stopping = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

Outbox::Pushed Outbox::push (std::string bytes, int delayMs, Then then)
{
    {
        std::lock_guard<std::mutex> guard (lock);
        if (held || stopping)
            return Pushed::dropped;
        // Only plain items are turned away at the limit. One that closes or holds still gets in,
        // so the queue can grow past maxWaiting.
        if (items.size() >= maxWaiting && then == Then::carryOn)
            return Pushed::full;
        items.push_back ({ std::chrono::steady_clock::now() + std::chrono::milliseconds (delayMs),
                           std::move (bytes), then });
    }
    wake.notify_all();
    return Pushed::queued;
}

size_t Outbox::waiting() const
{
    std::lock_guard<std::mutex> guard (lock);
    return items.size();
}

void Outbox::run()
{
    std::unique_lock<std::mutex> guard (lock);
    for (;;)
    {
        wake.wait (guard, [this] { return stopping || ! items.empty(); });
        if (stopping)
            return;

        // Wait for the front item's time; a stop ends the wait.
        const auto due = items.front().due;
        // A push wakes this wait but cannot end it. After a stop, items still queued are discarded
        // unwritten.
        if (wake.wait_until (guard, due, [this] { return stopping; }))
            return;

        Item item = std::move (items.front());
        items.pop_front();
        guard.unlock();

        bool ok = true;
        if (! item.bytes.empty())
            ok = socket.writeAll (item.bytes.data(), item.bytes.size());

        if (! ok || item.then == Then::close)
            socket.shutdown();

        guard.lock();
        if (item.then != Then::carryOn)
        {
            held = true;
            items.clear();
        }
        if (! ok)
        {
            items.clear();
            held = true;
            // Unlocked, so the callback may call push() or waiting(). It must not call stop(),
            // which would join the thread it runs on.
            guard.unlock();
            if (writeFailed)
                writeFailed();
            guard.lock();
        }
    }
}
} // namespace audioserver
