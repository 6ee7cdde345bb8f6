/*
 * Writes or copies content into a temporary file beside its destination, flushes it, and only then
 * gives it the final name. Two paths replace whatever has that name through a rename, while the
 * third tries names in turn and refuses to replace. Small helpers close descriptors, stream blocks
 * and report whether a name was taken. The order of copy, flush, close and naming matters
 * throughout, and a failed step leads to removal of the temporary file.
 */
#include "settings/AtomicFileWriter.h"

#include "settings/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__linux__)
 #include <sys/syscall.h>
#endif

bool AtomicFileWriter::writeData (const juce::File& target, const void* data, size_t numBytes)
{
    // The temporary file sits in the target's own folder because a rename works only within one
    // file system. mkstemp overwrites the X's in place, so pattern holds the real file name from
    // then on.
    auto pattern = (target.getParentDirectory().getFullPathName() + "/." + target.getFileName() + ".XXXXXX")
                       .toStdString();

    // mkstemp makes the file with owner-only rights already; fchmod keeps it so whatever the umask.
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    bool ok = ::fchmod (fd, S_IRUSR | S_IWUSR) == 0;
    ok = ok && writeAll (fd, data, numBytes);
    ok = ok && ::fsync (fd) == 0;
    // The close stands on the left so that it runs even after an earlier step failed; the other
    // steps are skipped once ok is false. The rename comes after the flush, so the target's name
    // never moves to content that has not been flushed.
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

namespace
{
/** Closes a descriptor when it goes. */
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    // Hands the descriptor over to the caller and leaves -1 behind, so the destructor does not
    // close the same number again, which may by then belong to another file.
    int release() { return std::exchange (fd, -1); }
    int fd;
};

enum class Copied
{
    done,
    readFailed,
    writeFailed
};

/** Streams everything `in` holds into `out`, a block at a time; errno tells why it failed. */
Copied copyAll (int in, int out)
{
    std::vector<char> buffer (1 << 16);
    for (;;)
    {
        const auto n = ::read (in, buffer.data(), buffer.size());
        // A signal arrived before any byte was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Copied::readFailed;
        if (n == 0)
            return Copied::done;
        // Only the n bytes just read are passed on, since a block may come back short: a file of
        // 150000 bytes can arrive as 65536, 65536 and 18928, and then 0 marks the end.
        if (! writeAll (out, buffer.data(), static_cast<size_t> (n)))
            return Copied::writeFailed;
    }
}

// Keeps a taken name apart from other failures: after taken another name may still work, after
// failed the caller gives up.
enum class Placed
{
    done,
    taken,
    failed
};

/** Gives the finished temporary file its name unless a file of that name exists. */
Placed placeWithoutReplacing (const char* temporary, const char* target)
{
    // link() refuses an existing name in the same step that creates the new one, so no other
    // process can slip in between a check and the naming. The file then has two names, and the
    // temporary one is dropped.
    if (::link (temporary, target) == 0)
    {
        ::unlink (temporary);
        return Placed::done;
    }
    if (errno == EEXIST)
        return Placed::taken;

    // A file system without hard links: a rename that refuses to replace.
#if defined(__linux__) && defined(SYS_renameat2)
    constexpr unsigned renameNoReplace = 1u; // RENAME_NOREPLACE
    // A rename uses up the temporary name itself, so no unlink follows here.
    if (::syscall (SYS_renameat2, AT_FDCWD, temporary, AT_FDCWD, target, renameNoReplace) == 0)
        return Placed::done;
    if (errno == EEXIST)
        return Placed::taken;
#elif defined(__APPLE__)
    if (::renamex_np (temporary, target, RENAME_EXCL) == 0)
        return Placed::done;
    if (errno == EEXIST)
        return Placed::taken;
#endif
    return Placed::failed;
}
} // namespace


bool AtomicFileWriter::copyFile (const juce::File& source, const juce::File& target, juce::String* failure)
{
    auto fail = [failure] (const juce::String& why)
    {
        if (failure != nullptr)
            *failure = why;
        return false;
    };
    // Reads errno when called, so it has to be used before another system call can overwrite it.
    auto systemError = [] { return juce::String (std::strerror (errno)); };

    if (target.isDirectory())
        return fail ("the target is a folder");

    const Descriptor in (::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return fail ("cannot read " + source.getFullPathName() + ": " + systemError());

    // A new sibling made with the usual rights (0666 less the umask), so that the result is a
    // plain document of the user's; never one that exists already.
    const auto folder = target.getParentDirectory().getFullPathName();
    std::string temporary;
    Descriptor out (-1);
    juce::Random random;
    // O_EXCL refuses a name in use, and only that case draws a new random name. Any other error,
    // such as a missing folder, would meet every name alike and ends the loop.
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt)
    {
        temporary = (folder + "/." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()))
                        .toStdString();
        out.fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST)
            break;
    }
    if (out.fd < 0)
        return fail ("cannot write in " + folder + ": " + systemError());

    // Doubles as the success flag: while it is empty all steps so far have worked, and the first
    // reason found is the one reported.
    juce::String why;
    const auto copied = copyAll (in.fd, out.fd);
    if (copied == Copied::readFailed)
        why = "cannot read " + source.getFullPathName() + ": " + systemError();
    else if (copied == Copied::writeFailed)
        why = "cannot write " + target.getFullPathName() + ": " + systemError();
    if (why.isEmpty() && ::fsync (out.fd) != 0)
        why = "cannot write " + target.getFullPathName() + ": " + systemError();
    // Closed whatever happened before, because a delayed write error may only show up here. An
    // earlier reason is kept.
    if (::close (out.release()) != 0 && why.isEmpty())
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

juce::File AtomicFileWriter::copyToNewFile (const juce::File& source, const juce::File& folder, const NameSource& nameFor,
                                            int maxAttempts)
{
    if (! folder.isDirectory() || nameFor == nullptr)
        return {};

    const Descriptor in (::open (source.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // The check is made on the open descriptor and not on the path, so it describes the very file
    // that will be read. Folders, pipes and devices are refused.
    if (in.fd < 0 || ::fstat (in.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return {};

    auto pattern = (folder.getFullPathName() + "/.copy.XXXXXX").toStdString();
    Descriptor out (::mkstemp (pattern.data()));
    if (out.fd < 0)
        return {};

    bool ok = copyAll (in.fd, out.fd) == Copied::done;
    // The rights are widened only after the whole content is in, so other users cannot open a
    // half-written copy.
    ok = ok && ::fchmod (out.fd, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) == 0;
    ok = ok && ::fsync (out.fd) == 0;
    ok = (::close (out.release()) == 0) && ok;

    juce::File placed;
    // Goes on only while names are taken: with the first two in use, nameFor (3) supplies the
    // result. An unusable name or another failure ends the search at once, without trying the
    // rest.
    for (int attempt = 1; ok && attempt <= maxAttempts && placed == juce::File(); ++attempt)
    {
        const auto name = nameFor (attempt);
        const auto target = folder.getChildFile (name);
        // The parent is compared too, because getChildFile resolves the name and may end up
        // somewhere other than directly inside the folder.
        if (name.isEmpty() || name.containsChar ('/') || name == "." || name == ".."
            || target.getParentDirectory() != folder)
            break;
        const auto result = placeWithoutReplacing (pattern.c_str(), target.getFullPathName().toRawUTF8());
        if (result == Placed::done)
            placed = target;
        else if (result == Placed::failed)
            break;
    }
    // After a success the temporary name is already gone, so only the other outcomes need the
    // removal.
    if (placed == juce::File())
        ::unlink (pattern.c_str());
    return placed;
}
