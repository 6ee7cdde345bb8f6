#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <string>

/** One POST to the web service (no body, the given extra header lines), read as a stream.

    The transfer runs on the reading thread (connect(), read()); cancel() may be called from any
    other thread and ends a transfer at once, whatever it waits for (a connection, a secure
    handshake that never completes, a reply that never comes): the transfer's wait wakes up and
    returns. timeOutMs bounds the connection (handshake included) and a reply slower than 100
    bytes a second for that long; zero leaves both unbounded.

    @code
    WebRequest request (url, "Authorization: Basic ...", 20000);
    if (request.connect() && ! request.isError())
        ... read it as any juce::InputStream
    @endcode

    Threads: connect(), read() and the rest on one thread; cancel() [any] while the request lives
    (the owner keeps the request alive until no other thread can call cancel() any more). */
class WebRequest : public juce::InputStream
{
public:
    WebRequest (const juce::String& url, const juce::String& extraHeaders, int timeOutMs);
    ~WebRequest() override;

    /** Runs the transfer until the reply's first bytes have come, or it ended. False when it
        was cancelled or could not start; true otherwise, isError() telling a failed end. */
    bool connect();

    /** Ends the transfer: the wait in progress returns now, and nothing more is read. [any] */
    void cancel();

    bool wasCancelled() const noexcept { return cancelled.load(); }

    /** True when the transfer failed, was cancelled or could not start. */
    bool isError() const;

    /** The reply's HTTP status, 0 before it came. */
    int getStatusCode() const noexcept { return statusCode; }

    // juce::InputStream
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override { return false; }

private:
    /** One wait for the transfer's sockets and one step of the transfer. */
    void step();
    static size_t onData (char* data, size_t size, size_t count, void* self);

    void* multi = nullptr;       // CURLM*
    void* easy = nullptr;        // CURL*
    void* headerList = nullptr;  // curl_slist*
    std::mutex wakeLock;         // keeps `multi` alive while cancel() wakes it
    std::atomic<bool> cancelled { false };
    bool started = false, finished = false, failed = false;
    int statusCode = 0;
    std::string received;        // not yet read
    size_t readFrom = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebRequest)
};
