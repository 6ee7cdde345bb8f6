#pragma once
// Temporary stand-in for the log file, until it is merged: lines are dropped.

#include <juce_core/juce_core.h>

class TimestampLogger : public juce::Logger
{
public:
    void logMessage (const juce::String&) override {}
    bool setLogFile (const juce::String& path) { file = juce::File (path); return true; }
    juce::File getLogFile() const { return file; }
    void flush() {}

private:
    juce::File file;
};
