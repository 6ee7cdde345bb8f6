#include "settings/AtomicFileWriter.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

bool AtomicFileWriter::writeData (const juce::File& target, const void* data, size_t numBytes)
{
    auto pattern = (target.getParentDirectory().getFullPathName() + "/." + target.getFileName() + ".XXXXXX")
                       .toStdString();

    // mkstemp makes the file with owner-only rights already; fchmod keeps it so whatever the umask.
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    bool ok = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
    const auto* bytes = static_cast<const char*> (data);
    size_t written = 0;
    while (ok && written < numBytes)
    {
        const auto n = ::write (fd, bytes + written, numBytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t> (n);
    }
    ok = ok && ::fsync (fd) == 0;
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) == 0;
    if (! ok)
        ::unlink (pattern.c_str());
    return ok;
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    const auto utf8 = text.toStdString();
    return writeData (target, utf8.data(), utf8.size());
}
