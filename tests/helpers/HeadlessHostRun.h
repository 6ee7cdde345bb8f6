#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/ToolProcess.h"

#include <NoDisplay.h>
#include <cstdlib>

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace tessivar::test
{
/** One machine-readable line of the headless host: its kind and its key=value fields. */
struct HostRecord
{
    juce::String kind;
    std::map<juce::String, juce::String> fields;

    juce::String operator[] (const char* key) const
    {
        const auto it = fields.find (key);
        return it != fields.end() ? it->second : juce::String();
    }
};

/** The outcome of one run of the headless host. */
struct HostRun
{
    int exitCode = -1;
    juce::String output;  // stdout and stderr together
    bool assertionSeen = false;  // a JUCE assertion fired in the host or the plug-in
    std::vector<HostRecord> records;

    std::vector<HostRecord> all (const char* kind) const
    {
        std::vector<HostRecord> result;
        for (const auto& r : records)
            if (r.kind == kind)
                result.push_back (r);
        return result;
    }

    HostRecord first (const char* kind) const
    {
        for (const auto& r : records)
            if (r.kind == kind)
                return r;
        return {};
    }
};

/** A JUCE plug-in on Linux that has no editor open runs its own message thread, so its request to
    the host to pick up a new latency arrives on that thread; the framework's VST3 hosting asserts
    there (restartComponent) and then copes by handing the request to its own message thread. This
    one assertion says nothing about the plug-in under test. */
inline constexpr const char* knownHostOnlyAssertion = "juce_VST3PluginFormat.cpp:3635";

/** Whether the host may reach a display: only its window mode (--window) needs one, and then
    it gets this process's DISPLAY, which a window test has pointed at the test display;
    otherwise its DISPLAY names no server at all (an unset one would make the framework open
    ":0.0"). */
enum class HostDisplay
{
    none,
    keep
};

/** Runs the headless host binary with the given arguments and no display (unless asked to keep
    it), waits for it (at most `timeoutMs`) and parses the records that it printed. */
inline HostRun runHeadlessHost (const juce::String& hostBinary, const juce::StringArray& args, int timeoutMs = scaledMs (60000),
                                HostDisplay display = HostDisplay::none)
{
    juce::StringArray command { "/usr/bin/env" };
    if (display == HostDisplay::none)
        command.addArray ({ "-u", "WAYLAND_DISPLAY", juce::String ("DISPLAY=") + NoDisplay::name });
    // In an AddressSanitizer build the host's exit-time leak check stops the world with ptrace
    // while the framework's and the plug-in's threads wind down, and now and then the check
    // itself crashes ("Tracer caught signal 11"), failing a run that did all it was asked. The
    // host skips that check; the in-process suites keep it for the same code.
    if (const char* asan = std::getenv ("ASAN_OPTIONS"); asan != nullptr && *asan != 0)
        command.add ("ASAN_OPTIONS=" + juce::String (asan) + ":detect_leaks=0");
    command.add (hostBinary);
    command.addArray (args);

    HostRun run;
    const auto pause = [] { juce::Thread::sleep (5); };
    const auto tool = runTool (command, timeoutMs, pause, true);
    run.exitCode = tool.exitCode;
    run.output = tool.output;
    for (const auto& line : juce::StringArray::fromLines (run.output))
        run.assertionSeen = run.assertionSeen
                            || (line.contains ("JUCE Assertion failure") && ! line.contains (knownHostOnlyAssertion));
    for (const auto& line : juce::StringArray::fromLines (run.output))
    {
        const auto parts = juce::StringArray::fromTokens (line, "\t", "");
        if (parts.isEmpty() || parts[0].isEmpty())
            continue;
        HostRecord record;
        record.kind = parts[0];
        for (int i = 1; i < parts.size(); ++i)
            record.fields[parts[i].upToFirstOccurrenceOf ("=", false, false)] = parts[i].fromFirstOccurrenceOf ("=", false, false);
        run.records.push_back (std::move (record));
    }
    return run;
}
} // namespace tessivar::test
