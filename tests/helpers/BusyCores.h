#pragma once

#include <algorithm>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <vector>

namespace tessivar::test
{
/** Keeps every core busy with threads that spin at ordinary priority until it goes. A stall watch
    leaves these threads out by their name: they wait for a CPU by design. */
class BusyCores
{
public:
    static constexpr const char* threadName = "busy core";

    BusyCores()
    {
        for (unsigned i = 0; i < std::max (1u, std::thread::hardware_concurrency()); ++i)
        {
            threads.emplace_back ([this] {
                volatile unsigned long n = 0;
                while (! done.load (std::memory_order_relaxed))
                    n = n + 1;
            });
            ::pthread_setname_np (threads.back().native_handle(), threadName);
        }
    }

    ~BusyCores()
    {
        done = true;
        for (auto& t : threads)
            t.join();
    }

    BusyCores (const BusyCores&) = delete;
    BusyCores& operator= (const BusyCores&) = delete;

private:
    std::atomic<bool> done { false };
    std::vector<std::thread> threads;
};
} // namespace tessivar::test
