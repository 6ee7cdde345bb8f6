#include "settings/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

bool AtomicFileWriter::copyFile (const juce::File& source, const juce::File& target, juce::String* failure)
{
    auto fail = [failure] (const juce::String& why)
    {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    auto systemError = [] { return juce::String (std::strerror (errno)); };

    if (target.isDirectory())
        return fail ("the target is a folder");

    const int in = ::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail ("cannot read " + source.getFullPathName() + ": " + systemError());

    // A new sibling made with the usual rights (0666 less the umask), so that the result is a
    // plain document of the user's; never one that exists already.
    const auto folder = target.getParentDirectory().getFullPathName();
    std::string temporary;
    int out = -1;
    juce::Random random;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt)
    {
        temporary = (folder + "/." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()))
                        .toStdString();
        out = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
    {
        const auto why = systemError();
        ::close (in);
        return fail ("cannot write in " + folder + ": " + why);
    }

    juce::String why;
    std::vector<char> block (65536);
    for (;;)
    {
        const auto n = ::read (in, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            why = "cannot read " + source.getFullPathName() + ": " + systemError();
            break;
        }
        if (n == 0)
            break;
        size_t written = 0;
        while (written < (size_t) n)
        {
            const auto w = ::write (out, block.data() + written, (size_t) n - written);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
            {
                why = "cannot write " + target.getFullPathName() + ": " + systemError();
                break;
            }
            written += (size_t) w;
        }
        if (why.isNotEmpty())
            break;
    }
    ::close (in);
    if (why.isEmpty() && ::fsync (out) != 0)
        why = "cannot write " + target.getFullPathName() + ": " + systemError();
    if (::close (out) != 0 && why.isEmpty())
        why = "cannot write " + target.getFullPathName() + ": " + systemError();
    if (why.isEmpty() && ::rename (temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0)
        why = "cannot replace " + target.getFullPathName() + ": " + systemError();
    if (why.isNotEmpty())
    {
        ::unlink (temporary.c_str());
        return fail (why);
    }
    return true;
}
