#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessivar::test
{
/** Makes a folder read-only (0500) for its lifetime, for the calling thread even when the tests
    run as root: there it also takes the rights to write past file modes (CAP_DAC_OVERRIDE,
    CAP_DAC_READ_SEARCH, CAP_FOWNER) out of the calling thread's effective set, and puts them
    back when it goes. Capabilities belong to one thread, so other threads keep theirs. Lives on
    a test's stack; ok() says whether the folder really is read-only for this thread. */
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
        if (::chmod (path(), 0500) != 0)
            return;
        if (::syscall (SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = { saved[0], saved[1] };
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        dropped = ::syscall (SYS_capset, &header, reduced) == 0;
    }

    ~ReadOnlyFolder()
    {
        if (dropped)
            ::syscall (SYS_capset, &header, saved);
        ::chmod (path(), 0700);
    }

    /** True when a new file in the folder is refused to this thread (tried, not asked). */
    bool ok() const
    {
        const auto probe = folder.getChildFile (".read-only-probe").getFullPathName();
        const int fd = ::open (probe.toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (fd < 0)
            return true;
        ::close (fd);
        ::unlink (probe.toRawUTF8());
        return false;
    }

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    juce::File folder;
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct saved[2] {};
    bool dropped = false;
};
} // namespace tessivar::test
