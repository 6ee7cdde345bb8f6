#pragma once

#include <cerrno>
#include <cstddef>
#include <unistd.h>

/** Writes all `count` bytes to the descriptor: short writes go on from where they stopped and an
    interrupted call is made again. False at the first failure (errno tells why, and an unknown
    part may have been written); a write that takes nothing counts as a failure. [any] */
inline bool writeAll (int fd, const void* bytes, size_t count) noexcept
{
    const auto* from = static_cast<const char*> (bytes);
    size_t done = 0;
    while (done < count)
    {
        const auto n = ::write (fd, from + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t> (n);
    }
    return true;
}
