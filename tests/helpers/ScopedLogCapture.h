#pragma once

#include <juce_core/juce_core.h>

/** Installs itself as the framework's current logger for its lifetime and keeps every line
    logged meanwhile; puts the previous logger back when destroyed. Lives on a test's stack. */
class ScopedLogCapture : public juce::Logger
{
public:
    ScopedLogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger (previous); }

    juce::StringArray lines() const
    {
        const juce::ScopedLock sl (lock);
        return captured;
    }

    bool contains (const juce::String& fragment) const
    {
        const juce::ScopedLock sl (lock);
        for (const auto& line : captured)
            if (line.contains (fragment))
                return true;
        return false;
    }

protected:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        captured.add (message);
    }

private:
    juce::Logger* previous;
    juce::CriticalSection lock;
    juce::StringArray captured;
};
