/*
 * Holds settings as properties of a value tree and turns the stored numbers into codec, delay and
 * time-out values. The constructor fills in the defaults, and the getter and setter hold the lock
 * while they touch the tree. The format and time-out getters read through that getter, while the
 * delay lookup uses only its argument.
 */
#pragma once
// Temporary stand-in for the user settings, with the same interface, until the settings class is
// merged: defaults in memory, nothing read or written.

#include <juce_data_structures/juce_data_structures.h>

#include "session/Codec.h"

#include <atomic>

class UserSettings
{
public:
    enum DelaySize : int { delay150ms = 1, delay340ms, delay600ms, delay1000ms, delay1200ms, delay1800ms, delay2500ms };
    enum Format : int { flac24at44k = 1, flac24at48k, flac24at88k, flac24at96k, flac16at44k, flac16at48k,
                        flac16at88k, flac16at96k, opus512k, opus256k, opus128k };

    UserSettings()
    {
        for (auto [key, value] : { std::pair<const char*, juce::var> { "email", "" }, { "delaySize", 6 }, { "password", "" },
                                   { "server", 0 }, { "format", 11 }, { "logToFile", "no" }, { "logFileName", "" },
                                   { "enableIdleTimeout", "yes" }, { "userTimeout", 3 }, { "cleanShutdown", "yes" } })
            settingsTree.setProperty (key, value, nullptr);
        // Value trees are shared handles, so later changes to settingsTree show under userTree
        // too.
        userTree.appendChild (settingsTree, nullptr);
    }

    void saveFile() {}

    juce::var getSetting (const juce::Identifier& key) const
    {
        const juce::ScopedLock sl (lock);
        return settingsTree[key];
    }

    void setSetting (const juce::Identifier& key, const juce::var& value)
    {
        const juce::ScopedLock sl (lock);
        settingsTree.setProperty (key, value, nullptr);
    }

    juce::String getPassword() { return {}; }

    bool isIdleTimeoutEnabled() const noexcept { return getSetting ("enableIdleTimeout").toString() == "yes"; }
    // Steps of five minutes, limited to 1 to 6: the default 3 gives 900000 ms, and a stored 0
    // counts as 1.
    int getUserTimeoutMs() const noexcept { return juce::jlimit (1, 6, (int) getSetting ("userTimeout")) * 300000; }

    void getFormat (double& rate, CodecType& type, CodecBitDepth& depth, CodecBitRate& bitRate) const
    {
        // Read once, so that all four results describe the same choice. A 7 gives 88200 Hz, FLAC,
        // 16 bit, lossless; the default 11 gives 48000 Hz, Opus, 128K; a number outside 1 to 11
        // falls through to 48000 Hz, 24-bit lossless FLAC.
        const int f = (int) getSetting ("format");
        rate = (f == 1 || f == 5) ? 44100.0 : (f == 3 || f == 7) ? 88200.0 : (f == 4 || f == 8) ? 96000.0 : 48000.0;
        type = f >= 9 && f <= 11 ? OPUS : FLAC;
        depth = f >= 5 && f <= 8 ? BIT_DEPTH_16 : BIT_DEPTH_24;
        bitRate = f == 9 ? BIT_RATE_512K : f == 10 ? BIT_RATE_256K : f == 11 ? BIT_RATE_128K : BIT_RATE_LOSSLESS;
    }

    static double getDelayMs (int delaySize) noexcept
    {
        static const double table[] = { 150, 340, 600, 1000, 1200, 1800, 2500 };
        // Sizes count from 1, so 6 reads index 5 and gives 1800; anything outside 1 to 7 gives
        // 1200.
        return delaySize >= 1 && delaySize <= 7 ? table[delaySize - 1] : 1200.0;
    }

    juce::ValueTree userTree = juce::ValueTree (juce::Identifier ("user"));
    juce::ValueTree settingsTree = juce::ValueTree (juce::Identifier ("settings"));
    juce::CriticalSection lock;
};
