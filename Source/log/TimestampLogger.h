#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <string>

#include "log/AppendFileStream.h"

/** The plug-in's log: attached to the framework's logger through LogRouter, it receives every
    line given to juce::Logger::writeToLog and, while logging to a file is switched on, appends it with a
    time stamp to a plain text file:

        [07:14:05:09.042] session created<CR><LF>

    The stamp is the day of the month, the local hour and minute, the seconds of the epoch
    time modulo 60 and its milliseconds modulo 1000. A line is copied into a memory buffer under
    a short lock and never waits for the disk: only flush(), which the message thread runs every
    500 ms, writes to the disk, and it writes outside that lock, after swapping the filled buffer
    for an empty one. So a line reaches the disk at most about half a second late, and a disk
    write that is held up holds up no thread that logs. The buffer holds at most
    maxPendingBytes; a line that finds no room is dropped and counted, and the next flush writes
    the count as a line of its own. Until a file is opened, or when it cannot be opened, lines
    are formatted and dropped. Logging never fails the caller.

    Every write appends to the end of the file as it is then, so several plug-in instances
    logging into the same file do not overwrite each other's lines.

    Control characters inside a message are escaped (see LogText), so a message always makes
    exactly one line.

    Owned by the Session for its whole life; the Session attaches it to the LogRouter and
    detaches it again before destroying it. */
class TimestampLogger : public juce::Logger,
                        private juce::Timer
{
public:
    /** Name of the default log file, which lies on the user's desktop. */
    static constexpr const char* defaultLogFileName = "Morlade.txt";

    static constexpr size_t streamBufferSize = 16384;
    static constexpr int flushIntervalMs = 500;

    /** The most that lines waiting for the next flush may take: room for many thousands of lines
        between two flushes, and a bound when the disk stops taking them. */
    static constexpr size_t defaultMaxPendingBytes = 4 * 1024 * 1024;

    /** The line a flush writes after lines were dropped for want of room (the count follows). */
    static constexpr const char* droppedLinesText = " log: lines dropped for want of room: ";

    // [message]
    /** Starts the flush timer; no file is open yet. */
    explicit TimestampLogger (size_t maxPendingBytes = defaultMaxPendingBytes);

    /** Flushes and closes the file and stops the timer. It is detached from the LogRouter (and
        removed if it is itself the framework's current logger) first. */
    ~TimestampLogger() override;

    // [any]
    /** Writes one line into the buffer (see the class comment); never writes to the disk.
        Called by the framework on whatever thread logs. */
    void logMessage (const juce::String& message) override;

    /** Starts writing to the file with this full path, appending to it or creating it, in
        place of the file written so far (which is flushed and closed). A path that is empty,
        not absolute or names a file that cannot be opened (a missing folder, a folder, no
        permission) leaves no file open: lines are then dropped without a message.
        @returns true when the new file opened. */
    bool setLogFile (const juce::String& fullPathName);

    /** The file named by the last setLogFile(), or no file. */
    juce::File getLogFile() const;

    /** True while lines go into an open file. */
    bool isWritingToFile() const;

    /** Writes the buffered lines to the disk now, then the count of lines dropped since the last
        flush, if any. Flushes run one at a time; logging goes on while one writes. */
    void flush();

    /** The default log file: "Morlade.txt" in the user's desktop folder. */
    static juce::File getDefaultLogFile();

    /** The bytes of one line as logMessage writes them for the given time, ended by CR LF. */
    static juce::String formatLine (juce::Time time, const juce::String& message);

private:
    // [message]
    void timerCallback() override;

    /** Writes what the buffer holds to the stream; called with diskLock held. */
    void writeOut();

    const size_t maxPending;

    // Under logLock: what the writers touch.
    juce::CriticalSection logLock;
    juce::File logFile;
    bool fileOpen = false;
    std::string pending;          // lines waiting for the next flush
    juce::uint64 droppedLines = 0;

    // Under diskLock (taken before logLock, never the other way round): the disk side.
    juce::CriticalSection diskLock;
    std::unique_ptr<AppendFileStream> stream; // always present; writes nothing when it did not open
    std::string writing;          // the buffer being written; swapped with pending, so both keep their room

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimestampLogger)
};
