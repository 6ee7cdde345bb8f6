#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

class TimestampLogger;

/** The framework's current logger while any plug-in instance lives: it hands every line given
    to juce::Logger::writeToLog to the log of the instance attached last, under one lock.

    The framework keeps a single logger per process, and a host loads several instances of the
    plug-in into one process. If each instance installed its own log as the framework's logger,
    one instance's threads could still be writing into another's log while that one is being
    destroyed. Instead, the router is installed once and instances attach and detach their logs;
    a log detached under the lock is never written to again. Lines arrive at the newest living
    instance's log, as they did when each instance installed itself.

    Ownership: one per process (a function-local static); attached logs are not owned. */
class LogRouter : public juce::Logger
{
public:
    // [any]
    /** Makes the router the framework's logger if it is not already, and sends the lines to
        this log from now on. */
    static void attach (TimestampLogger& log);

    /** Stops sending lines to this log; harmless when it is not attached. Once this returns,
        no line is being written to it. The last log detached uninstalls the router. */
    static void detach (TimestampLogger& log);

    void logMessage (const juce::String& message) override;

    ~LogRouter() override;

private:
    static LogRouter& get();

    std::recursive_mutex lock;
    std::vector<TimestampLogger*> logs; // the last one receives the lines
};
