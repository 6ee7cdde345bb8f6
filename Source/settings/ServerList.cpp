/*
 * Holds the servers to choose from and refreshes their stored form from the web. The constructor
 * fills the list from the settings tree, or with a built-in pair, then starts a background thread
 * unless demo mode is on. That thread repeats its request until entries arrive or it is stopped,
 * then updates the tree and saves it. The list in memory stays as it was, so fetched entries show
 * up when a later instance reads the settings.
 */
#include "settings/ServerList.h"

#include "settings/ImageStore.h"
#include "settings/Paths.h"
#include "settings/SettingsTexts.h"
#include "settings/UserSettings.h"
#include "settings/WebRequest.h"

#include <utility>

namespace
{
// Each name is both an image's file name without ".png" and the key a listing's converter text
// must match exactly.
const char* const converterNames[] = { "lynx_aurora_n", "euphonix", "antelope_orion32hdgen3", "focusrite" };

void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** Text from the network or a file, made safe for one log line: control characters become '?'. */
juce::String printable (const juce::String& text)
{
    juce::String out;
    out.preallocateBytes (text.getNumBytesAsUTF8());
    for (auto c : text)
        out << ((c < 0x20 || c == 0x7f) ? juce::juce_wchar ('?') : c);
    return out;
}

/** Splits at every comma; no quoting, no trimming, empty tokens kept. */
juce::StringArray splitAtCommas (const juce::String& line)
{
    juce::StringArray tokens;
    int start = 0;
    for (;;)
    {
        // "a,,b," gives "a", "", "b" and ""; an empty line gives one empty token.
        const int comma = line.indexOfChar (start, ',');
        if (comma < 0)
        {
            tokens.add (line.substring (start));
            return tokens;
        }
        tokens.add (line.substring (start, comma));
        start = comma + 1;
    }
}

/** Reads a reply line by line (a line ends at LF, CR LF, a lone CR or a zero byte, which are not
    part of it), at most `maxBytes` bytes of UTF-8 per line. A longer line is cut off and flagged,
    so that a broken or hostile reply cannot make us hold an endless line in memory. The stream is
    read forwards only (a web stream cannot seek back). */
class LineReader
{
public:
    LineReader (juce::InputStream& s, int max) : in (s), maxBytes (max) {}

    // A byte held back after a lone CR still counts as unread; otherwise a reply ending in CR and
    // "b" would lose the "b".
    bool isExhausted() { return pending < 0 && in.isExhausted(); }

    juce::String next (bool& tooLong)
    {
        juce::MemoryOutputStream bytes;
        tooLong = false;
        for (;;)
        {
            const int c = nextByte();
            if (c <= 0 || c == '\n')
                break;
            if (c == '\r')
            {
                // Only reading ahead tells CR LF from a lone CR. For "a", CR, "b" the "b" is kept
                // for the next line; an LF or a zero byte is swallowed here.
                if (const int after = nextByte(); after > 0 && after != '\n')
                    pending = after;
                break;
            }
            // Tested before writing, so a line of exactly maxBytes bytes passes and one byte more
            // flags it.
            if ((int) bytes.getDataSize() >= maxBytes)
            {
                tooLong = true;
                break;
            }
            bytes.writeByte ((char) c);
        }
        return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getDataSize());
    }

private:
    int nextByte()
    {
        if (pending >= 0)
            return std::exchange (pending, -1);
        // Unsigned, so that bytes from 0x80 up are not mistaken for the -1 that reports the end or
        // a failed read.
        unsigned char c = 0;
        return in.read (&c, 1) == 1 ? (int) c : -1;
    }

    juce::InputStream& in;
    const int maxBytes;
    int pending = -1;
};

/** A decimal number from the start of the text after leading blanks; whatever follows the digits
    is ignored, and no digits give 0. */
juce::int64 leadingNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');
    juce::int64 value = 0;
    // Twelve digits at most keep the value far inside 64 bits; "1234567890123" gives 123456789012.
    for (int digits = 0; *p >= '0' && *p <= '9' && digits < 12; ++p, ++digits)
        value = value * 10 + (*p - '0');
    return negative ? -value : value;
}
} // namespace

//==============================================================================
ServerList::ServerList (UserSettings& settings)
    : juce::Thread ("ServerList"), userSettings (settings), service (ServiceConfig::load())
{
    // The maker must come first, because appendBuiltInPair takes knownSites[0] for it. The sites
    // and the converter images must both be in place before readListings, which looks entries up
    // in them.
    knownSites.push_back ({ service.maker.name, service.maker.imageWord });
    for (const auto& partner : service.partners)
        knownSites.push_back ({ partner.name, partner.imageWord });

    for (const auto* name : converterNames)
        converterImages[name] = loadImage (serverConverterFiles, juce::String (name) + ".png");

    readListings();
    if (servers.empty())
        appendBuiltInPair();

    // The destructor tests this flag again to learn whether there is a thread to end.
    demoMode = userSettings.getSetting ("demoMode").toString() == "yes";
    if (! demoMode)
        startThread();
}

ServerList::~ServerList()
{
    if (! demoMode)
    {
        // The stop flag is raised before the lock is taken. run() tests it under that lock before
        // making a request, so it either sees the flag or has already stored a request that can be
        // cancelled here.
        signalThreadShouldExit();
        {
            const std::lock_guard<std::mutex> l (streamLock);
            if (webStream != nullptr)
                webStream->cancel(); // ends a network read that is waiting
        }
        notify();
        // The first wait is limited so that a late exit gets logged. The second has no limit,
        // because the thread still uses this object's members.
        if (! waitForThreadToExit (2500))
        {
            log ("thread " + getThreadName() + " did not exit!");
            waitForThreadToExit (-1);
        }
    }
    // Freed only after the thread has ended, since run() reads through a plain pointer to it
    // outside the lock.
    webStream.reset();
}

bool ServerList::setCurrentServer (int index)
{
    // With two servers, 0 and 1 are accepted; a refused index leaves the current choice alone.
    if (index < 0 || index >= (int) servers.size())
    {
        log (SettingsTexts::serverIndexRefused + juce::String (index));
        return false;
    }
    currentServer = index;
    return true;
}

//==============================================================================
void ServerList::readListings()
{
    const juce::ScopedLock sl (userSettings.lock);
    for (auto child : userSettings.userTree)
    {
        if (child.getType().toString() != "serverListings")
            continue;
        // A ValueTree is a handle to shared data, so apply() changes the user's settings through
        // this copy.
        listingsTree = child;

        for (auto entry : child)
        {
            if (entry.getType().toString() != "serverInfo" || ! entry.hasProperty ("name") || ! entry.hasProperty ("ipAddr")
                || ! entry.hasProperty ("port") || ! entry.hasProperty ("converter"))
                continue;

            const auto name = entry.getProperty ("name").toString();
            const auto address = entry.getProperty ("ipAddr").toString();
            const auto converter = entry.getProperty ("converter").toString();
            const auto port = entry.getProperty ("port").toString().getIntValue();

            if (name == service.excludedSite)
            {
                log (SettingsTexts::skipping + printable (name));
                continue;
            }
            // The name must equal a known site's, which supplies the word for the image files. A
            // skipped entry stays in the stored tree and still counts in apply().
            const auto site = std::find_if (knownSites.begin(), knownSites.end(), [&] (const Site& s) { return s.name == name; });
            if (site == knownSites.end())
            {
                log (SettingsTexts::unknownServer + printable (name));
                continue;
            }
            servers.push_back (makeEntry (*site, address, port, converter));
        }
    }
}

void ServerList::appendBuiltInPair()
{
    servers.push_back (makeEntry (knownSites[0], service.maker.address, firstPort, "lynx_aurora_n"));
    const auto& partner = service.partners.empty() ? ServiceConfig::defaults().partners.front() : service.partners.front();
    servers.push_back (makeEntry ({ partner.name, partner.imageWord }, partner.address, firstPort, "focusrite"));
}

ServerList::Properties ServerList::makeEntry (const Site& site, const juce::String& address, int port,
                                              const juce::String& converter) const
{
    Properties p;
    p.name = site.name;
    p.ipAddr = address;
    p.converter = converter;
    p.port = port;
    p.logoImage = loadImage (serverLogoFiles, site.imageWord + "_logo.png");
    p.backgroundImage = loadImage (serverBackgroundFiles, site.imageWord + "_bg.png");
    // A converter without an image does not keep the entry off the list.
    if (const auto found = converterImages.find (converter); found != converterImages.end())
        p.converterImage = found->second;
    return p;
}

juce::Image ServerList::loadImage (const juce::String& folder, const juce::String& fileName) const
{
    const auto file = Paths::getMachineLibraryFolder().getChildFile (folder + fileName);
    if (! file.existsAsFile())
        return {};
    return ImageStore::fromFile (file);
}

//==============================================================================
void ServerList::pause()
{
    wait (1000); // a stop request cuts the second short
}

void ServerList::run()
{
    webListArrived = false;
    std::vector<Properties> fetched;
    const auto header = service.getServerListHeader();
    const auto url = service.getServerListUrl();

    pause();
    for (;;)
    {
        if (threadShouldExit() || webListArrived)
            break;

        fetched.clear();
        try
        {
            WebRequest* stream = nullptr;
            {
                // Replacing the request under the lock keeps the destructor from cancelling one
                // that is being destroyed. The pointer stays good after unlocking, because no
                // other thread replaces the request while this one runs.
                const std::lock_guard<std::mutex> l (streamLock);
                if (threadShouldExit())
                    break;
                webStream = std::make_unique<WebRequest> (url, header, 20000);
                stream = webStream.get();
            }

            if (stream->connect() && ! stream->isError())
            {
                LineReader reader (*stream, maxLineBytes);
                while (! threadShouldExit() && ! reader.isExhausted() && (int) fetched.size() < maxEntries)
                {
                    bool tooLong = false;
                    const auto line = reader.next (tooLong);
                    const auto tokens = splitAtCommas (line);
                    // Each of these ends the reply but keeps the entries already read. If there
                    // are none, the outer loop asks again after the pause.
                    if (tooLong || line.contains ("error") || tokens.size() < 4)
                        break;

                    const auto port = leadingNumber (tokens[2]);
                    // Compared in 64 bits before the cast to int, so a huge number cannot wrap
                    // into the valid range. A bad port costs this entry alone.
                    if (port < firstPort || port > lastPort)
                        continue;

                    Properties entry;
                    entry.name = tokens[0];
                    entry.ipAddr = tokens[1];
                    entry.port = (int) port;
                    entry.converter = tokens[3];
                    log (SettingsTexts::foundServer + printable (entry.name) + " IP: " + printable (entry.ipAddr)
                         + " port: " + juce::String (entry.port) + " Converter: " + printable (entry.converter));
                    fetched.push_back (entry);
                    webListArrived = true;
                }
            }
        }
        catch (const std::exception& e)
        {
            log (SettingsTexts::exceptionPrefix + printable (e.what()));
        }
        pause();
    }

    // A stop in mid-reply also leads here with the entries read so far; apply() then decides by
    // their number.
    if (webListArrived)
        apply (fetched);

    log (getThreadName() + SettingsTexts::threadComplete);
    userSettings.saveFile();
}

void ServerList::apply (const std::vector<Properties>& fetched)
{
    const juce::ScopedLock sl (userSettings.lock);
    if (! listingsTree.isValid())
    {
        listingsTree = juce::ValueTree ("serverListings");
        userSettings.userTree.appendChild (listingsTree, nullptr);
    }
    // With three entries stored, two fetched ones change nothing, while three or more replace them
    // all. A node just created has no children and takes any list.
    if ((int) fetched.size() < listingsTree.getNumChildren())
        return; // a shorter list leaves the stored one as it is

    listingsTree.removeAllChildren (nullptr);
    for (const auto& entry : fetched)
    {
        juce::ValueTree info ("serverInfo");
        info.setProperty ("name", entry.name, nullptr);
        info.setProperty ("ipAddr", entry.ipAddr, nullptr);
        // Stored as text, which readListings turns back into a number.
        info.setProperty ("port", juce::String (entry.port), nullptr);
        info.setProperty ("converter", entry.converter, nullptr);
        listingsTree.appendChild (info, nullptr);
    }
}
