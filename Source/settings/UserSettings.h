#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "codec/Codec.h"
#include "settings/SecretStore.h"

/** The user's own settings, kept in "user.xml" in the user's application-data folder.

    The root element "user" holds "settings" (one attribute per setting), "serverListings" (the
    audio servers, written by the ServerList) and whatever else other parts add ("serverData").
    The constructor loads the file, migrates the older layout whose root is "settings", fills in
    missing keys and saves at once.

    Every plug-in instance of one process that is alive at the same time shares one set of trees
    (and one lock): the first loads the file, the others take its trees, so a change made through
    any of them is seen by all and written by every save; no save undoes another instance's
    change. Once the last of them is gone, the next one loads the file again.

    Threads: every change of the trees and every save happens under `lock` (a recursive lock that
    is never held while the file is written, so holders wait microseconds, not disk time). Readers
    on other threads use getSetting() or take the lock; the audio thread reads only the lock-free
    idle-timeout getters.

        {
            const juce::ScopedLock sl (settings.lock);
            settings.settingsTree.setProperty ("logToFile", "yes", nullptr);
        }
        settings.saveFile();

    The password lives in the operating system's secret store (SecretStore), keyed by the product
    and the e-mail address, and the "password" key of the file stays empty. Where no store can
    take it, it is kept as the file always kept it, Base64 text in "password" (not protected; the
    log says so once), and moved into the store by the first instance that finds one reachable.
    Only this class decides what the file holds under "password".

    Ownership: one per Session, a member constructed before the Session's ServerList and destroyed
    after it; the destructor saves once more. */
class UserSettings
{
public:
    /** The buffering delay choice stored in "delaySize". */
    enum DelaySize : int
    {
        delay150ms = 1,
        delay340ms = 2,
        delay600ms = 3,
        delay1000ms = 4,
        delay1200ms = 5,
        delay1800ms = 6,
        delay2500ms = 7
    };

    /** The transmit format choice stored in "format". */
    enum Format : int
    {
        flac24at44k = 1,
        flac24at48k = 2,
        flac24at88k = 3,
        flac24at96k = 4,
        flac16at44k = 5,
        flac16at48k = 6,
        flac16at88k = 7,
        flac16at96k = 8,
        opus512k = 9,
        opus256k = 10,
        opus128k = 11
    };

    // [message] or the thread that creates / destroys the plug-in instance
    UserSettings();
    ~UserSettings();

    /** Adds the missing keys among the twenty validated ones, with their defaults. Constructor only. */
    void initializeAndValidateSettings();

    // [any]
    /** Writes `userTree` to `userFile` through a temporary owner-only file that then replaces the
        file, so the file is always one whole version. Of two saves racing, the later snapshot is
        the one that stays on disk. */
    void saveFile();

    /** Sample rate and codec settings for the stored "format" (out-of-range: the last row). */
    void getFormat (double& sampleRate, CodecType& type, CodecBitDepth& depth, CodecBitRate& rate) const;

    /** A copy of one setting, read under the lock. */
    juce::var getSetting (const juce::Identifier& key) const;

    /** Sets one setting under the lock and saves. */
    void setSetting (const juce::Identifier& key, const juce::var& value);

    /** The password of the stored e-mail address: from memory when set in this process, else from
        the secret store, else from the file; empty when there is none. May block briefly on the
        secret store; with cancel, another thread can cut that wait short (then the file's or no
        password is returned and nothing is kept in memory). */
    juce::String getPassword (SecretStore::Cancel* cancel = nullptr);

    /** Remembers the password of the stored e-mail address in the secret store (an empty one is
        removed from it and from the file); where no store takes it, it is kept in the file as
        Base64 text and the log says once that it is not protected. Saves. */
    void setPassword (const juce::String& password);

    // [any], lock-free (the audio thread may call these)
    bool isIdleTimeoutEnabled() const noexcept { return idleTimeoutEnabled.load(); }

    /** The user's idle time-out in ms: "userTimeout" clamped to 1..6 steps of five minutes. */
    int getUserTimeoutMs() const noexcept { return userTimeoutSteps.load() * 300000; }

    // Pure lookups shared with the Session
    static double getDelayMs (int delaySize) noexcept;
    static void getFormatFor (int format, double& sampleRate, CodecType& type, CodecBitDepth& depth,
                              CodecBitRate& rate) noexcept;
    static int clampUserTimeout (const juce::var& value);

    /** The text form of the plug-in's XML files (settings and presets): the UTF-8 declaration, a
        blank line, two-space indents, attributes wrapped at 60 characters, CR LF line ends. [any] */
    static const juce::XmlElement::TextFormat& getFileFormat();

    //==============================================================================
private:
    struct Shared;
    std::shared_ptr<Shared> shared; // the trees, the lock and the password of this process's instances

public:
    juce::ValueTree defaultUser;
    juce::ValueTree defaultServerListings;
    juce::ValueTree defaultSettings;
    juce::File userFile;
    juce::ValueTree settingsTree;
    juce::ValueTree userTree;

    /** Held around every change of `userTree` and its children (recursive); shared by the
        instances that share the trees. */
    juce::CriticalSection& lock;

private:
    class CacheUpdater;

    static std::shared_ptr<Shared> acquireShared (const juce::File& file);

    void buildDefaults();
    void load(); // under the files' lock and `lock`, by the constructor
    void migratePassword();
    void updateCachedValues();
    void logPasswordNotProtected();
    void keepPasswordInFile (const juce::String& email, const juce::String& password);

    std::atomic<bool> idleTimeoutEnabled { true };
    std::atomic<int> userTimeoutSteps { 3 };

    std::unique_ptr<CacheUpdater> cacheUpdater;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserSettings)
};
