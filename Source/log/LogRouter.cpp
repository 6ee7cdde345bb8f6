#include "log/LogRouter.h"

#include "log/TimestampLogger.h"

#include <algorithm>

LogRouter& LogRouter::get()
{
    static LogRouter router;
    return router;
}

LogRouter::~LogRouter()
{
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);
}

void LogRouter::attach (TimestampLogger& log)
{
    auto& router = get();
    {
        const std::lock_guard<std::recursive_mutex> sl (router.lock);
        router.logs.erase (std::remove (router.logs.begin(), router.logs.end(), &log), router.logs.end());
        router.logs.push_back (&log);
    }
    // Written only when something else took the framework's logger (a test's capture, or the
    // first instance); the value never changes while instances log through it.
    if (juce::Logger::getCurrentLogger() != &router)
        juce::Logger::setCurrentLogger (&router);
}

void LogRouter::detach (TimestampLogger& log)
{
    auto& router = get();
    const std::lock_guard<std::recursive_mutex> sl (router.lock);
    router.logs.erase (std::remove (router.logs.begin(), router.logs.end(), &log), router.logs.end());

    // The last instance gone: no thread of ours logs any more, so the framework gets its own
    // output back.
    if (router.logs.empty() && juce::Logger::getCurrentLogger() == &router)
        juce::Logger::setCurrentLogger (nullptr);
}

void LogRouter::logMessage (const juce::String& message)
{
    const std::lock_guard<std::recursive_mutex> sl (lock);
    if (! logs.empty())
        logs.back()->logMessage (message);
}
