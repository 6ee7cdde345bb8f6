/*
 * Moves length-prefixed frames over a connected socket. readFrame() calls readExact() for the
 * 8-byte header and again for the announced payload, then translates how each read ended into a
 * ReadResult. writeAll() sends ready-made bytes such as those from makeFrame(); it may need
 * several send() calls and takes no lock, so only one thread may write at a time.
 */
#include "FrameSocket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace audioserver
{
namespace
{
// Unsigned bytes keep values from 0x80 up from sign-extending. The bytes 2C 9E B4 F2 give
// 0xF2B49E2C on any host.
uint32_t readLE32 (const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*> (p);
    return (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16) | ((uint32_t) b[3] << 24);
}

void appendLE32 (std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out += (char) ((v >> (8 * i)) & 0xff);
}
} // namespace

FrameSocket::FrameSocket (int fileDescriptor) : fd (fileDescriptor) {}

FrameSocket::~FrameSocket()
{
    ::close (fd);
}

std::string FrameSocket::makeHeader (uint32_t word, uint32_t length)
{
    std::string header;
    appendLE32 (header, word);
    appendLE32 (header, length);
    return header;
}

std::string FrameSocket::makeFrame (const std::string& payload)
{
    return makeHeader (headerWord, (uint32_t) payload.size()) + payload;
}

// `empty` means the stream ended or failed before the first byte, `partial` after it. A raised
// stop flag wins even when some bytes have arrived.
FrameSocket::Fill FrameSocket::readExact (char* dest, size_t size, const std::atomic<bool>& stop)
{
    size_t got = 0;
    while (got < size)
    {
        if (stop.load())
            return Fill::stopped;

        pollfd p { fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return got == 0 ? Fill::empty : Fill::partial;
        // A timeout and an interrupted poll both go round again, which rechecks the stop flag.
        if (ready <= 0)
            continue;

        const auto n = ::recv (fd, dest + got, size - got, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return got == 0 ? Fill::empty : Fill::partial;
        got += (size_t) n;
    }
    return Fill::full;
}

FrameSocket::ReadResult FrameSocket::readFrame (std::string& payload, const std::atomic<bool>& stop)
{
    char header[8];
    switch (readExact (header, sizeof (header), stop))
    {
        case Fill::full: break;
        case Fill::empty: return ReadResult::closed;
        case Fill::partial: return ReadResult::cutShort;
        case Fill::stopped: return ReadResult::stopped;
    }

    if (readLE32 (header) != headerWord)
    {
        payload.assign (header, sizeof (header));
        return ReadResult::badHeader;
    }

    const auto length = readLE32 (header + 4);
    // Tested before the payload is allocated, so a corrupt length cannot claim up to 4 GiB.
    if (length > maxPayload)
    {
        payload.assign (header, sizeof (header));
        return ReadResult::tooLong;
    }

    payload.assign (length, '\0');
    if (length == 0)
        return ReadResult::frame;

    switch (readExact (payload.data(), length, stop))
    {
        case Fill::full: return ReadResult::frame;
        // The header has already arrived, so even an end before the first payload byte falls
        // inside a frame.
        case Fill::empty:
        case Fill::partial: return ReadResult::cutShort;
        case Fill::stopped: return ReadResult::stopped;
    }
    return ReadResult::closed;
}

bool FrameSocket::writeAll (const void* data, size_t size)
{
    const auto* p = static_cast<const char*> (data);
    while (size > 0)
    {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE would by
        // default end the process.
        const auto n = ::send (fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t) n;
    }
    return true;
}

// Leaves the descriptor open until the destructor, so its number cannot be reused while another
// thread is still reading or writing.
void FrameSocket::shutdown()
{
    ::shutdown (fd, SHUT_RDWR);
}
} // namespace audioserver
