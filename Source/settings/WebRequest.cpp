/*
 * Drives one libcurl easy handle through a multi handle, so that a blocked read can be woken from
 * another thread. The constructor sets the options and adds the handle; the network work happens
 * later, in step(), which connect() and read() call in a loop. There libcurl calls onData() to
 * append reply bytes to `received`, and read() copies them out from `readFrom`. The buffer and the
 * plain flags belong to the reading thread, while `cancelled` is atomic and `wakeLock` keeps
 * cancel() and the destructor apart.
 */
#include "settings/WebRequest.h"

#include <curl/curl.h>

#include <cstring>

namespace
{
/** libcurl's global set-up, once per process before the first handle. */
void initialiseCurlOnce()
{
    // Threads that build their first requests at the same time wait here until the one running the
    // initialiser is done.
    static const bool done = [] { return curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    juce::ignoreUnused (done);
}

constexpr int longestWaitMs = 250; // a wait without news ends after this, cancel() or not
} // namespace

WebRequest::WebRequest (const juce::String& url, const juce::String& extraHeaders, int timeOutMs)
{
    initialiseCurlOnce();
    auto* m = curl_multi_init();
    auto* e = curl_easy_init();
    multi = m;
    easy = e;
    // `started` stays false, so connect() returns false and read() returns 0; the destructor frees
    // whichever handle was made.
    if (m == nullptr || e == nullptr)
        return;

    curl_slist* list = nullptr;
    for (const auto& line : juce::StringArray::fromLines (extraHeaders))
        if (line.trim().isNotEmpty())
            list = curl_slist_append (list, line.trim().toRawUTF8());
    // libcurl keeps a pointer to this list, not a copy, so it must outlive the easy handle.
    headerList = list;

    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    bool ok = curl_easy_setopt (e, CURLOPT_URL, url.toRawUTF8()) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, &WebRequest::onData) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_WRITEDATA, this) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_POST, 1L) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_POSTFIELDS, "") == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_MAXREDIRS, 5L) == CURLE_OK
              && curl_easy_setopt (e, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
              && (list == nullptr || curl_easy_setopt (e, CURLOPT_HTTPHEADER, list) == CURLE_OK);
    if (ok && timeOutMs > 0)
    {
        // Rounded up, as the low-speed time takes whole seconds: 1500 ms gives 2499 / 1000 = 2,
        // and 1 ms gives 1, where 0 would switch the check off.
        const long seconds = ((long) timeOutMs + 999) / 1000;
        ok = curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) timeOutMs) == CURLE_OK
             && curl_easy_setopt (e, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK
             && curl_easy_setopt (e, CURLOPT_LOW_SPEED_TIME, seconds) == CURLE_OK;
    }
    started = ok && curl_multi_add_handle (m, e) == CURLM_OK;
}

WebRequest::~WebRequest()
{
    const std::lock_guard<std::mutex> l (wakeLock);
    auto* m = static_cast<CURLM*> (multi);
    auto* e = static_cast<CURL*> (easy);
    // The easy handle must leave the multi handle before either is cleaned up; the header list
    // goes last.
    if (m != nullptr && e != nullptr && started)
        curl_multi_remove_handle (m, e);
    if (e != nullptr)
        curl_easy_cleanup (e);
    if (m != nullptr)
        curl_multi_cleanup (m);
    curl_slist_free_all (static_cast<curl_slist*> (headerList));
    multi = easy = headerList = nullptr;
}

size_t WebRequest::onData (char* data, size_t size, size_t count, void* self)
{
    auto& request = *static_cast<WebRequest*> (self);
    if (request.cancelled.load())
        return 0; // ends the transfer
    // Runs inside curl_multi_perform() on the reading thread, so the buffer needs no lock.
    request.received.append (data, size * count);
    return size * count;
}

void WebRequest::cancel()
{
    // Set before the wake-up, so that the woken thread sees it. A wake-up sent between step()'s
    // check and its poll makes that poll return at once.
    cancelled = true;
    const std::lock_guard<std::mutex> l (wakeLock);
    if (multi != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (multi));
}

bool WebRequest::isError() const
{
    return ! started || failed || cancelled.load();
}

void WebRequest::step()
{
    auto* m = static_cast<CURLM*> (multi);
    if (! started || finished || cancelled.load())
        return;

    int running = 0;
    if (curl_multi_perform (m, &running) != CURLM_OK)
    {
        failed = finished = true;
        return;
    }
    if (running == 0)
    {
        int left = 0;
        // A reply such as 404 still ends with CURLE_OK, so it does not set `failed`;
        // getStatusCode() tells it.
        while (auto* message = curl_multi_info_read (m, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                failed = message->data.result != CURLE_OK;
        long code = 0;
        if (curl_easy_getinfo (static_cast<CURL*> (easy), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
            statusCode = (int) code;
        finished = true;
        return;
    }
    // Fresh bytes go to the reader before any further wait.
    if (received.size() > readFrom)
        return;
    // Wakes for the sockets, for curl's own timers, or for cancel().
    curl_multi_poll (m, nullptr, 0, longestWaitMs, nullptr);
}

bool WebRequest::connect()
{
    while (started && ! finished && ! cancelled.load() && received.size() == readFrom)
        step();
    if (started && ! cancelled.load())
    {
        // step() notes the status only at the end of the transfer, but connect() can return at the
        // first bytes.
        long code = 0;
        if (curl_easy_getinfo (static_cast<CURL*> (easy), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK)
            statusCode = (int) code;
    }
    return started && ! cancelled.load();
}

bool WebRequest::isExhausted()
{
    return (finished || cancelled.load() || ! started) && received.size() == readFrom;
}

int WebRequest::read (void* destBuffer, int maxBytesToRead)
{
    // Like any stream, fills the buffer whole unless the transfer ends (or is cancelled) first.
    auto* out = static_cast<char*> (destBuffer);
    int done = 0;
    while (done < maxBytesToRead)
    {
        if (received.size() == readFrom)
        {
            if (! started || finished || cancelled.load())
                break;
            step();
            continue;
        }
        // With 4 bytes buffered and 10 wanted, this copies 4, then the loop steps on for the other
        // 6.
        const auto n = std::min (received.size() - readFrom, (size_t) (maxBytesToRead - done));
        std::memcpy (out + done, received.data() + readFrom, n);
        readFrom += n;
        done += (int) n;
        if (readFrom == received.size())
        {
            received.clear();
            readFrom = 0;
        }
    }
    position += done;
    return done;
}
