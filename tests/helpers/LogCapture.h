#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "helpers/SlowBuild.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessivar::test
{
/** Installs itself as the framework's current logger for its lifetime and keeps every line.
    Owned by one test; restores the previous logger when it goes. */
class LogCapture : public juce::Logger
{
public:
    LogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }

    ~LogCapture() override
    {
        if (juce::Logger::getCurrentLogger() == this)
            juce::Logger::setCurrentLogger (previous);
        if (::testing::Test::HasFailure())
            printTail();
    }

    /** Prints the last lines captured, to show what led to a failure. */
    void printTail (size_t maxLines = 300) const
    {
        const auto all = lines();
        const size_t first = all.size() > maxLines ? all.size() - maxLines : 0;
        std::fprintf (stderr, "--- the captured log, its last %zu of %zu lines:\n", all.size() - first, all.size());
        for (size_t i = first; i < all.size(); ++i)
            std::fprintf (stderr, "%.*s\n", (int) std::min<size_t> (all[i].size(), 300), all[i].c_str());
        std::fprintf (stderr, "--- end of the captured log\n");
    }

    std::vector<std::string> lines() const
    {
        std::lock_guard<std::mutex> l (lock);
        return captured;
    }

    bool contains (const std::string& line) const
    {
        for (const auto& l : lines())
            if (l == line)
                return true;
        return false;
    }

    /** How many lines are exactly `text`. */
    int count (const juce::String& text) const
    {
        int n = 0;
        for (const auto& l : lines())
            n += juce::String (l) == text ? 1 : 0;
        return n;
    }

    /** How many lines begin with `prefix`. */
    int countStartingWith (const juce::String& prefix) const
    {
        int n = 0;
        for (const auto& l : lines())
            n += juce::String (l).startsWith (prefix) ? 1 : 0;
        return n;
    }

    /** Position of the first line equal to the text, or -1. */
    int indexOf (const std::string& line) const
    {
        const auto all = lines();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == line)
                return (int) i;
        return -1;
    }

    bool waitFor (const std::string& line, int timeoutMs = scaledMs (5000)) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            if (contains (line))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return contains (line);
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
        captured.push_back (message.toStdString());
    }

private:
    juce::Logger* previous;
    mutable std::mutex lock;
    std::vector<std::string> captured;
};

/** Polls the condition until it holds or the time-out passes. */
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = scaledMs (5000))
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return condition();
}
} // namespace tessivar::test
