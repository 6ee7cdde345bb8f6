#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace tessivar::test
{
/** Installs itself as the framework logger for its lifetime and keeps every line written to it
    (from any thread). Owned by one test; restores the previous logger when destroyed. */
class CapturedLog : public juce::Logger
{
public:
    CapturedLog() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~CapturedLog() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        std::lock_guard<std::mutex> l (lock);
        return captured;
    }

    /** How many lines are exactly `text`. */
    int count (const juce::String& text) const
    {
        std::lock_guard<std::mutex> l (lock);
        int n = 0;
        for (const auto& line : captured)
            n += line == text ? 1 : 0;
        return n;
    }

    bool contains (const juce::String& text) const { return count (text) > 0; }

    /** How many lines begin with `prefix`. */
    int countStartingWith (const juce::String& prefix) const
    {
        std::lock_guard<std::mutex> l (lock);
        int n = 0;
        for (const auto& line : captured)
            n += line.startsWith (prefix) ? 1 : 0;
        return n;
    }

    void clear()
    {
        std::lock_guard<std::mutex> l (lock);
        captured.clear();
    }

protected:
    void logMessage (const juce::String& message) override
    {
        std::lock_guard<std::mutex> l (lock);
        captured.add (message);
    }

private:
    juce::Logger* previous;
    mutable std::mutex lock;
    juce::StringArray captured;
};
} // namespace tessivar::test
