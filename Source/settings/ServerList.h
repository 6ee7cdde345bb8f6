#pragma once

#include "settings/ServiceConfig.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class WebRequest;

class UserSettings;

/** The audio servers the user can choose from, with their images, and the thread "ServerList"
    that fetches the current list from the maker's web service once and stores it in the user
    settings for the next instance.

    The entries are read from the "serverInfo" children of "serverListings" in the user settings
    at construction and stay fixed for the object's life; when none is usable the built-in pair
    is used, so the list is never empty. The current entry always lies inside the list: an index
    outside it is refused by setCurrentServer().

    Ownership: one per Session, constructed right after the Session's UserSettings (which it
    references and must not outlive) and destroyed before it; the destructor cuts a request in
    progress short and waits for the thread. */
class ServerList : private juce::Thread
{
public:
    struct Properties
    {
        juce::String name;
        juce::String ipAddr;
        juce::String converter;
        int port = 0;
        juce::Image logoImage;
        juce::Image backgroundImage;
        juce::Image converterImage;
    };

    // [message] or the thread that creates / destroys the plug-in instance
    explicit ServerList (UserSettings& settings);
    ~ServerList() override;

    // [any]
    /** The entries, fixed after construction (never empty). */
    const std::vector<Properties>& getServers() const noexcept { return servers; }

    /** Position of the chosen entry; always inside getServers(). */
    int getCurrentServer() const noexcept { return currentServer.load(); }

    /** Makes `index` the current entry; an index outside the list is refused (logged, false). */
    bool setCurrentServer (int index);

    /** A copy of the current entry. */
    Properties getCurrentEntry() const { return servers[(size_t) getCurrentServer()]; }

    /** True once the fetch accepted a line of the web service's reply since the thread started. */
    bool hasWebListArrived() const noexcept { return webListArrived.load(); }

    /** The converter images by converter name. */
    const std::map<juce::String, juce::Image>& getConverterImages() const noexcept { return converterImages; }

    /** True when the fetch thread has run to its end (or never started, in demo mode). */
    bool isFetchDone() const noexcept { return ! isThreadRunning(); }

    static constexpr int firstPort = 47300;
    static constexpr int lastPort = 47399;

    /** Bounds on what one reply may bring: a longer line ends the reply like a short one, and
        reading stops after this many entries. */
    static constexpr int maxLineBytes = 4096;
    static constexpr int maxEntries = 256;

private:
    struct Site
    {
        juce::String name, imageWord;
    };

    // [network]
    void run() override;
    void pause();
    void apply (const std::vector<Properties>& fetched);

    void readListings();
    void appendBuiltInPair();
    Properties makeEntry (const Site& site, const juce::String& address, int port, const juce::String& converter) const;
    juce::Image loadImage (const juce::String& folder, const juce::String& fileName) const;

    std::map<juce::String, juce::Image> converterImages;
    std::atomic<int> currentServer { 0 };
    std::vector<Properties> servers;
    UserSettings& userSettings;
    juce::ValueTree listingsTree;
    std::unique_ptr<WebRequest> webStream; // under streamLock
    std::atomic<bool> webListArrived { false };

    ServiceConfig service;
    std::vector<Site> knownSites; // the maker first, then the partners
    bool demoMode = false;
    std::mutex streamLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServerList)
};
