#pragma once

#include <juce_core/juce_core.h>

/** A buffered output stream that only ever appends to its file, for the log.

    Unlike juce::FileOutputStream, which remembers the end of the file when it opens and writes
    from there, every write goes to the end of the file as it is then (the file is opened in
    append mode). Several plug-in instances that log into the same file therefore add their
    lines one after the other instead of overwriting each other's. A line given in one write()
    call is never split between two writes to the disk unless it is longer than the buffer.

    A file that does not exist is created (its folder is not); a stream that did not open
    accepts and drops everything.

    Owned by TimestampLogger; not thread-safe: the owner serialises every call. */
class AppendFileStream : public juce::OutputStream
{
public:
    AppendFileStream (const juce::File& file, size_t bufferSize);
    ~AppendFileStream() override;

    // [any, under the owner's lock]
    bool openedOk() const noexcept { return handle >= 0; }
    const juce::File& getFile() const noexcept { return file; }

    void flush() override;
    bool write (const void* data, size_t numBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

private:
    bool writeToDisk (const char* data, size_t numBytes);

    juce::File file;
    int handle = -1;
    juce::HeapBlock<char> buffer;
    size_t bufferSize = 0, bytesInBuffer = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppendFileStream)
};
