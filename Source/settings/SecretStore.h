#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The operating system's secret store, holding the account password of one e-mail address for
    this product. On Linux it is the Secret Service (gnome-keyring, KWallet) reached over the
    user's session bus; each call opens its own private bus connection, so a bus that goes away
    neither ends the host nor leaves state behind, and no bus is ever launched. Builds without
    the Secret Service libraries (and other systems, for now) have no store: every call reports
    `unavailable`.

    One call waits at most `timeoutMs` for the service in all, and nothing that would need the user to answer a
    prompt (a locked keyring) is attempted, so call it from the message thread or a worker, never
    from the audio thread.

    No instances: static functions only. */
class SecretStore
{
public:
    enum class Result
    {
        ok,          // done (for a lookup: found)
        notFound,    // lookup only: the store works but holds nothing for this e-mail address
        unavailable  // no store reachable, or it refused
    };

    /** Lets another thread cut a lookup short: once cancel() is called, the call waiting on the
        service returns at once and reports `unavailable`, and later calls given it do the same.
        Made and cancelled on any thread; it must outlive the lookup it is given to. */
    class Cancel
    {
    public:
        Cancel();
        ~Cancel();
        void cancel(); // [any]
        bool isCancelled() const noexcept { return cancelled.load(); }
        void* getHandle() const noexcept { return handle; } ///< the service library's own token, or null

    private:
        void* handle = nullptr;
        std::atomic<bool> cancelled { false };

        JUCE_DECLARE_NON_COPYABLE (Cancel)
    };

    // [any] (blocking, bounded)
    static Result store (const juce::String& email, const juce::String& password);
    /** With cancel given, the lookup ends as soon as another thread cancels it. */
    static Result lookup (const juce::String& email, juce::String& password, Cancel* cancel = nullptr);
    static Result remove (const juce::String& email);

    /** The product name the entries are filed under. */
    static constexpr const char* product = "Tessivar";

    /** How long one call may wait for the service in all before it gives up, in milliseconds. */
    static constexpr int timeoutMs = 5000;
};
