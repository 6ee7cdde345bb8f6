/*
 * Collects written bytes in memory and passes them to a POSIX file descriptor when the buffer is
 * full, on flush() or on destruction.
 */
#include "log/AppendFileStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

AppendFileStream::AppendFileStream (const juce::File& f, size_t size)
    : file (f), bufferSize (juce::jmax (size, (size_t) 16))
{
    if (file.getFullPathName().isEmpty())
        return;

    handle = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (handle >= 0)
        buffer.malloc (bufferSize);
}

AppendFileStream::~AppendFileStream()
{
    flush();
    if (handle >= 0)
        ::close (handle);
}

void AppendFileStream::flush()
{
    if (handle < 0 || bytesInBuffer == 0)
        return;

    writeToDisk (buffer.get(), bytesInBuffer);
    bytesInBuffer = 0;
}

bool AppendFileStream::write (const void* data, size_t numBytes)
{
    if (handle < 0)
        return false;

    // Flushing first keeps the order and the block whole: with a 16-byte buffer holding 10, a
    // write of 8 sends the 10 and then buffers the 8.
    if (bytesInBuffer + numBytes > bufferSize)
        flush();

    position += (juce::int64) numBytes;

    if (numBytes > bufferSize)
        return writeToDisk (static_cast<const char*> (data), numBytes);

    memcpy (buffer.get() + bytesInBuffer, data, numBytes);
    bytesInBuffer += numBytes;
    return true;
}

bool AppendFileStream::writeToDisk (const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        // The system may take fewer bytes than asked, so the loop goes on with the rest; an
        // interrupted call is repeated.
        const auto written = ::write (handle, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false; // the disk is full or the file went away: the lines are dropped
        }
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}
