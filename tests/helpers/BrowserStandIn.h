#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/ScopedEnv.h"

#include <juce_core/juce_core.h>

#include <sys/stat.h>

namespace tessivar::test
{
/** A stand-in "xdg-open" first on PATH for one test: a script in a folder of the test's home
    that appends each argument it is started with to a record file, one per line, then a line
    "--end". The URL opener's product start runs it in place of a browser. PATH is restored
    when the object goes. */
class BrowserStandIn
{
public:
    BrowserStandIn()
        : record (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("xdg-open-args.txt")),
          path ("PATH", (makeScript().getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin")).toStdString())
    {
        record.deleteFile();
    }

    /** Waits until `starts` starts have been recorded (or the time is up); the arguments of
        each start, in order, each start's list ended by "--end". */
    juce::StringArray waitForStarts (int starts, int timeoutMs = scaledMs (10000)) const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline && countStarts() < starts)
            juce::Thread::sleep (10);
        return juce::StringArray::fromLines (record.loadFileAsString().trimEnd());
    }

    /** The starts recorded so far. */
    int countStarts() const
    {
        int starts = 0;
        for (const auto& line : juce::StringArray::fromLines (record.loadFileAsString()))
            starts += line == "--end" ? 1 : 0;
        return starts;
    }

private:
    juce::File makeScript()
    {
        const auto bin = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("stand-in-bin");
        bin.createDirectory();
        const auto script = bin.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                + "'; done\nprintf -- '--end\\n' >> '" + record.getFullPathName() + "'\n",
                                false, false, "\n");
        chmod (script.getFullPathName().toRawUTF8(), 0700);
        return bin;
    }

    juce::File record;
    ScopedEnv path;
};
} // namespace tessivar::test
