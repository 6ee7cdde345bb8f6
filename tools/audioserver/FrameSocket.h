#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace audioserver
{
/** One accepted TCP connection and the frame format on it:
    uint32 LE 0xF2B49E2C | uint32 LE payload length N | N bytes of one serialised msg_base.
    Reads wait in slices of 100 ms so that a stop request is seen promptly.
    Owned by its ClientConnection; the socket is closed when the object goes. */
class FrameSocket
{
public:
    static constexpr uint32_t headerWord = 0xF2B49E2Cu;
    static constexpr uint32_t maxPayload = 64u * 1024u * 1024u;

    enum class ReadResult
    {
        frame,       // payload holds one whole frame's payload (possibly empty)
        closed,      // the peer closed the stream, or the socket failed
        cutShort,    // the stream ended inside a frame
        badHeader,   // the header word was wrong (payload holds the 8 header bytes)
        tooLong,     // the announced length is above maxPayload
        stopped      // the stop flag was raised
    };

    explicit FrameSocket (int fd);
    ~FrameSocket();

    // [network] reader thread
    ReadResult readFrame (std::string& payload, const std::atomic<bool>& stop);

    // [network] writer thread
    bool writeAll (const void* data, size_t size);

    // [any]
    /** Ends the connection in both directions; reads and writes fail from then on. */
    void shutdown();
    int descriptor() const { return fd; }

    /** Header word, length and payload in one buffer. */
    static std::string makeFrame (const std::string& payload);
    static std::string makeHeader (uint32_t word, uint32_t length);

private:
    enum class Fill
    {
        full,
        empty,
        partial,
        stopped
    };
    Fill readExact (char* dest, size_t size, const std::atomic<bool>& stop);

    const int fd;
};
} // namespace audioserver
