#pragma once

#include <pthread.h>
#include <sched.h>

namespace tessivar::test
{
/** While it lives, the thread that made it runs as a host's audio thread does: ahead of ordinary
    threads (first-in-first-out real-time scheduling), where the system allows it; else at the
    priority it had. A host that holds its audio thread back for three blocks has stopped, and
    the Session rightly takes it for a stop: at ordinary priority on a busy machine, the thread
    that stands in for the host's would be held back that long often, and no try of a
    several-second case would get through. Threads the framework starts set their own
    scheduling; a std::thread started meanwhile inherits this one. Make and destroy it on the
    same thread. */
class HostAudioPriority
{
public:
    HostAudioPriority() noexcept
    {
        if (pthread_getschedparam (pthread_self(), &previousPolicy, &previous) != 0)
            return;
        sched_param param {};
        param.sched_priority = 10;
        raised = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
    }

    ~HostAudioPriority() { restore(); }

    /** Back to the priority the thread had, before the destructor where a thread goes on with
        other work. */
    void restore() noexcept
    {
        if (raised)
            pthread_setschedparam (pthread_self(), previousPolicy, &previous);
        raised = false;
    }

    HostAudioPriority (const HostAudioPriority&) = delete;
    HostAudioPriority& operator= (const HostAudioPriority&) = delete;

private:
    int previousPolicy = SCHED_OTHER;
    sched_param previous {};
    bool raised = false;
};
} // namespace tessivar::test
