#include "log/TimestampLogger.h"

#include "log/LogRouter.h"
#include "log/LogText.h"
#include "settings/Paths.h"

#include <utility>

namespace
{
juce::String twoDigits (int value)
{
    return juce::String (value).paddedLeft ('0', 2);
}
} // namespace

TimestampLogger::TimestampLogger (size_t maxPendingBytes)
    : maxPending (juce::jmax (maxPendingBytes, (size_t) 256)),
      stream (std::make_unique<AppendFileStream> (juce::File(), streamBufferSize))
{
    // Both buffers take their whole room at once (pages the system hands out as they are first
    // written), so a line never waits for a buffer to grow and be copied under the lock.
    pending.reserve (maxPending);
    writing.reserve (maxPending + 256);
    startTimer (flushIntervalMs);
}

TimestampLogger::~TimestampLogger()
{
    LogRouter::detach (*this);
    if (juce::Logger::getCurrentLogger() == this)
        juce::Logger::setCurrentLogger (nullptr);

    stopTimer();

    const juce::ScopedLock dl (diskLock);
    writeOut();
    stream.reset(); // closes the file
}

juce::String TimestampLogger::formatLine (juce::Time time, const juce::String& message)
{
    const auto ms = time.toMilliseconds();
    const auto epochSeconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    const auto seconds = (int) (((epochSeconds % 60) + 60) % 60);
    const auto millis = (int) (((ms % 1000) + 1000) % 1000);

    juce::String line;
    line.preallocateBytes ((size_t) message.getNumBytesAsUTF8() + 24);
    line << "[" << twoDigits (time.getDayOfMonth()) << ":" << twoDigits (time.getHours()) << ":"
         << twoDigits (time.getMinutes()) << ":" << twoDigits (seconds) << "."
         << juce::String (millis).paddedLeft ('0', 3) << "]";

    if (LogText::needsEscaping (message))
        line << LogText::escape (message, -1);
    else
        line << message;

    line << "\r\n";
    return line;
}

void TimestampLogger::logMessage (const juce::String& message)
{
    const auto line = formatLine (juce::Time::getCurrentTime(), message);
    const auto utf8 = line.toUTF8();
    const auto size = utf8.sizeInBytes() - 1;

    const juce::ScopedLock sl (logLock);
    if (! fileOpen)
        return;
    if (pending.size() + size > maxPending)
    {
        ++droppedLines;
        return;
    }
    pending.append (utf8.getAddress(), size);
}

bool TimestampLogger::setLogFile (const juce::String& fullPathName)
{
    // The framework's File insists on absolute paths; anything else opens nothing.
    const auto file = juce::File::isAbsolutePath (fullPathName) ? juce::File (fullPathName) : juce::File();

    auto newStream = std::make_unique<AppendFileStream> (file, streamBufferSize);
    const bool opened = newStream->openedOk();

    // Both streams append, so the old one's last lines land before the new one's first.
    const juce::ScopedLock dl (diskLock);
    writeOut();
    {
        const juce::ScopedLock sl (logLock);
        logFile = file;
        fileOpen = opened;
    }
    std::swap (stream, newStream);
    newStream.reset(); // closes the file written so far
    return opened;
}

juce::File TimestampLogger::getLogFile() const
{
    const juce::ScopedLock sl (logLock);
    return logFile;
}

bool TimestampLogger::isWritingToFile() const
{
    const juce::ScopedLock sl (logLock);
    return fileOpen;
}

void TimestampLogger::flush()
{
    const juce::ScopedLock dl (diskLock);
    writeOut();
}

void TimestampLogger::writeOut()
{
    juce::uint64 dropped = 0;
    {
        // Only the swap happens under the writers' lock; the disk is written outside it.
        const juce::ScopedLock sl (logLock);
        std::swap (pending, writing);
        dropped = std::exchange (droppedLines, 0);
    }
    if (dropped > 0)
    {
        const auto line = formatLine (juce::Time::getCurrentTime(), droppedLinesText + juce::String (dropped)).toStdString();
        writing += line;
    }
    if (! writing.empty() && stream->openedOk())
    {
        stream->write (writing.data(), writing.size());
        stream->flush();
    }
    writing.clear(); // keeps its room for the next swap
}

void TimestampLogger::timerCallback()
{
    flush();
}

juce::File TimestampLogger::getDefaultLogFile()
{
    return Paths::getDesktopFolder().getChildFile (defaultLogFileName);
}
