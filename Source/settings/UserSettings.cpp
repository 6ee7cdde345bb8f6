#include "settings/UserSettings.h"

#include "settings/AtomicFileWriter.h"
#include "settings/Paths.h"
#include "settings/SecretStore.h"
#include "settings/ServiceConfig.h"
#include "settings/SettingsTexts.h"
#include "settings/SharedFileUpdate.h"
#include "settings/TreeMerge.h"

#include <cerrno>
#include <map>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** Serialises the writes of every instance in this process to the files of the settings. */
std::mutex& fileLock()
{
    static std::mutex m;
    return m;
}

const juce::XmlElement::TextFormat& fileFormat()
{
    return UserSettings::getFileFormat();
}

/** The whole file as text, read through one open descriptor to its end, so that a replacement of
    the file meanwhile (another instance saving) can only give the old or the new version. */
juce::String readWholeFile (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string data;
    char chunk[16384];
    for (;;)
    {
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append (chunk, static_cast<size_t> (n));
    }
    ::close (fd);
    return juce::String::fromUTF8 (data.data(), static_cast<int> (data.size()));
}

/** Decodes standard Base64 (RFC 4648) into the UTF-8 text it holds. */
juce::String decodeBase64Text (const juce::String& base64)
{
    juce::MemoryOutputStream bytes;
    juce::Base64::convertFromBase64 (bytes, base64);
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), static_cast<int> (bytes.getDataSize()));
}

juce::XmlElement* findChildIgnoringCase (juce::XmlElement& parent, const juce::String& tag)
{
    for (auto* e : parent.getChildIterator())
        if (e->getTagName().equalsIgnoreCase (tag))
            return e;
    return nullptr;
}

/** A tree of the same content under the exact tag `name`. */
juce::ValueTree withType (const juce::ValueTree& tree, const juce::Identifier& name)
{
    if (tree.getType() == name)
        return tree;
    juce::ValueTree renamed (name);
    renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
    return renamed;
}

const char* const validatedKeys[] = { "email", "password", "server", "delaySize", "format",
                                      "setServerAddr", "serverAddr", "serverPort", "logToFile",
                                      "timeLeftWarningSec", "autoProcessAfterUpload", "offlineSampleRate",
                                      "connDelayMs", "showTooltips", "watchAudioAlert", "logFileName",
                                      "demoMode", "enableIdleTimeout", "userTimeout", "cleanShutdown" };
} // namespace

/** What the instances of one process that are alive at the same time share. */
struct UserSettings::Shared
{
    juce::CriticalSection lock;
    juce::ValueTree userTree;              // invalid until the first instance has loaded the file

    std::uint64_t snapshotsTaken = 0;      // under lock
    std::uint64_t snapshotWritten = 0;     // under the file lock

    juce::String memoryPassword, memoryPasswordEmail; // under lock
    bool hasMemoryPassword = false;
    bool notProtectedLogged = false;
    juce::String filePassword;             // the Base64 text the file keeps under "password"; under lock

    std::unique_ptr<juce::XmlElement> base; // the trees as the file last held them here; under the file lock
};

std::shared_ptr<UserSettings::Shared> UserSettings::acquireShared (const juce::File& file)
{
    static std::mutex registryLock;
    static std::map<juce::String, std::weak_ptr<Shared>> registry;

    const std::lock_guard<std::mutex> l (registryLock);
    auto& entry = registry[file.getFullPathName()];
    if (auto alive = entry.lock())
        return alive;
    auto made = std::make_shared<Shared>();
    entry = made;
    return made;
}

/** Keeps the lock-free copies of the idle-timeout settings current. */
class UserSettings::CacheUpdater : public juce::ValueTree::Listener
{
public:
    explicit CacheUpdater (UserSettings& s) : owner (s) {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override
    {
        if (key == juce::Identifier ("enableIdleTimeout") || key == juce::Identifier ("userTimeout"))
            owner.updateCachedValues();
    }

private:
    UserSettings& owner;
};

//==============================================================================
UserSettings::UserSettings()
    : shared (acquireShared (Paths::getUserLibraryFolder().getChildFile (userSettingsPath))),
      lock (shared->lock)
{
    buildDefaults();
    userFile = Paths::getUserLibraryFolder().getChildFile (userSettingsPath);

    bool loadedHere = false;
    {
        // The first instance of the process loads the file; the others take its trees. The
        // files' lock is taken before the trees' lock, in the order saveFile() takes them.
        const std::lock_guard<std::mutex> fl (fileLock());
        const juce::ScopedLock sl (lock);
        if (! shared->userTree.isValid())
        {
            load();
            shared->base = userTree.createXml();
            shared->userTree = userTree;
            loadedHere = true;
        }
        userTree = shared->userTree;

        const juce::Identifier settingsName ("settings");
        settingsTree = userTree.getChildWithName (settingsName);
        if (loadedHere)
        {
            initializeAndValidateSettings();
            migratePassword();
        }
        updateCachedValues();
        cacheUpdater = std::make_unique<CacheUpdater> (*this);
        settingsTree.addListener (cacheUpdater.get());
    }

    if (loadedHere)
        saveFile();
}

UserSettings::~UserSettings()
{
    saveFile();
    const juce::ScopedLock sl (lock);
    settingsTree.removeListener (cacheUpdater.get());
}

void UserSettings::buildDefaults()
{
    const auto service = ServiceConfig::load();

    defaultUser = juce::ValueTree ("user");

    defaultServerListings = juce::ValueTree ("serverListings");
    const auto addEntry = [this] (const juce::String& name, const juce::String& address, const juce::String& converter) {
        juce::ValueTree entry ("ServerInfo");
        entry.setProperty ("name", name, nullptr);
        entry.setProperty ("ipAddr", address, nullptr);
        entry.setProperty ("port", 47300, nullptr);
        entry.setProperty ("converter", converter, nullptr);
        defaultServerListings.appendChild (entry, nullptr);
    };
    addEntry (service.maker.name, service.maker.address, "lynx_aurora_n");
    const auto& partner = service.partners.empty() ? ServiceConfig::defaults().partners.front() : service.partners.front();
    addEntry (partner.name, partner.address, "focusrite");

    defaultSettings = juce::ValueTree ("settings");
    const auto set = [this] (const char* key, const juce::var& value) { defaultSettings.setProperty (key, value, nullptr); };
    set ("email", "");
    set ("resId", "");
    set ("delaySize", 6);
    set ("codecConfig", 1);
    set ("password", "");
    set ("server", 0);
    set ("format", 11);
    set ("setServerAddr", "no");
    set ("serverAddr", service.maker.address);
    set ("serverPort", "47300");
    set ("logToFile", "no");
    set ("timeLeftWarningSec", "300");
    set ("autoProcessAfterUpload", "no");
    set ("logFileName", Paths::getDesktopFolder().getChildFile ("Morlade.txt").getFullPathName());
    set ("offlineSampleRate", 48000);
    set ("connDelayMs", "0");
    set ("showTooltips", "yes");
    set ("demoMode", "no");
    set ("enableIdleTimeout", "yes");
    set ("userTimeout", 3);
    set ("cleanShutdown", "yes");
    set ("watchAudioAlert", "no");
}

void UserSettings::load()
{
    std::unique_ptr<juce::XmlElement> xml;
    if (userFile.existsAsFile())
        xml = juce::parseXML (readWholeFile (userFile));

    const juce::ScopedLock sl (lock);

    if (xml != nullptr)
    {
        auto* settingsElement = findChildIgnoringCase (*xml, "settings");
        auto* listingsElement = findChildIgnoringCase (*xml, "serverListings");

        if (xml->getTagName().equalsIgnoreCase ("user") && settingsElement != nullptr && listingsElement != nullptr)
        {
            // Tags spelled in another case are normalised, so that the settings and the listings
            // are found by their exact names from here on.
            settingsElement->setTagName ("settings");
            listingsElement->setTagName ("serverListings");
            userTree = withType (juce::ValueTree::fromXml (*xml), "user");
            log (SettingsTexts::usingLatest);
        }
        else if (xml->getTagName().equalsIgnoreCase ("settings"))
        {
            auto migratedSettings = withType (juce::ValueTree::fromXml (*xml), "settings");
            const auto presets = migratedSettings.getChildWithName ("UserPresets");
            if (presets.isValid())
            {
                juce::ValueTree equipPresets ("EquipPresets");
                equipPresets.copyPropertiesAndChildrenFrom (presets, nullptr);

                const auto presetsFile = Paths::getUserLibraryFolder().getChildFile (equipPresetsPath);
                if (! presetsFile.getParentDirectory().createDirectory())
                    log (SettingsTexts::presetsCreateFailed);

                bool written = false;
                if (auto presetsXml = equipPresets.createXml()) // under fileLock(), taken by the caller
                    written = AtomicFileWriter::writeText (presetsFile, presetsXml->toString (fileFormat()));
                if (! written)
                    log (SettingsTexts::presetsWriteFailed);

                migratedSettings.removeChild (presets, nullptr);
            }

            userTree = defaultUser;
            userTree.appendChild (migratedSettings, nullptr);
            userTree.appendChild (defaultServerListings, nullptr);
            log (SettingsTexts::migrated);
        }
    }

    if (! userTree.isValid())
    {
        userTree = defaultUser;
        userTree.appendChild (defaultSettings, nullptr);
        userTree.appendChild (defaultServerListings, nullptr);
        log (SettingsTexts::createdFromDefaults);
    }
}

void UserSettings::initializeAndValidateSettings()
{
    const juce::ScopedLock sl (lock);
    for (const auto* key : validatedKeys)
        if (! settingsTree.hasProperty (key))
            settingsTree.setProperty (key, defaultSettings.getProperty (key), nullptr);
}

void UserSettings::migratePassword()
{
    // Under `lock`, by the instance that loaded the file (no other instance exists yet).
    const auto base64 = settingsTree.getProperty ("password").toString();
    const auto email = settingsTree.getProperty ("email").toString();
    if (settingsTree.hasProperty ("password"))
        settingsTree.setProperty ("password", "", nullptr); // the text in memory is never read again
    if (base64.isEmpty())
        return;

    const auto password = decodeBase64Text (base64);
    shared->memoryPassword = password;
    shared->memoryPasswordEmail = email;
    shared->hasMemoryPassword = true;

    // Dropped from the file only once the store holds it; until then the file keeps it.
    if (SecretStore::store (email, password) == SecretStore::Result::ok)
    {
        shared->filePassword = {};
        log (SettingsTexts::passwordMoved);
    }
    else
    {
        shared->filePassword = base64;
        logPasswordNotProtected();
    }
}

void UserSettings::keepPasswordInFile (const juce::String& email, const juce::String& password)
{
    const auto utf8 = password.toUTF8();
    const juce::ScopedLock sl (lock);
    if (settingsTree.getProperty ("email").toString() != email)
        return; // the e-mail address changed meanwhile: the file's password is that address's
    shared->filePassword = juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
}

void UserSettings::logPasswordNotProtected()
{
    const juce::ScopedLock sl (lock);
    if (std::exchange (shared->notProtectedLogged, true))
        return;
    log (SettingsTexts::passwordNotProtected);
}

juce::String UserSettings::getPassword (SecretStore::Cancel* cancel)
{
    juce::String email, inFile;
    {
        const juce::ScopedLock sl (lock);
        email = settingsTree.getProperty ("email").toString();
        if (shared->hasMemoryPassword && shared->memoryPasswordEmail == email)
            return shared->memoryPassword;
        inFile = shared->filePassword;
    }

    juce::String password;
    if (SecretStore::lookup (email, password, cancel) != SecretStore::Result::ok)
    {
        if (inFile.isEmpty())
            return {};
        password = decodeBase64Text (inFile);
    }
    if (cancel != nullptr && cancel->isCancelled())
        return password; // the store may hold another one: asked again next time

    const juce::ScopedLock sl (lock);
    shared->memoryPassword = password;
    shared->memoryPasswordEmail = email;
    shared->hasMemoryPassword = true;
    return password;
}

void UserSettings::setPassword (const juce::String& password)
{
    juce::String email;
    {
        const juce::ScopedLock sl (lock);
        email = settingsTree.getProperty ("email").toString();
        shared->memoryPassword = password;
        shared->memoryPasswordEmail = email;
        shared->hasMemoryPassword = true;
    }

    if (password.isEmpty())
    {
        SecretStore::remove (email);
        const juce::ScopedLock sl (lock);
        shared->filePassword = {};
    }
    else if (SecretStore::store (email, password) == SecretStore::Result::ok)
    {
        const juce::ScopedLock sl (lock);
        shared->filePassword = {};
    }
    else
    {
        keepPasswordInFile (email, password);
        logPasswordNotProtected();
    }
    saveFile();
}

//==============================================================================
const juce::XmlElement::TextFormat& UserSettings::getFileFormat()
{
    static const juce::XmlElement::TextFormat format = [] {
        juce::XmlElement::TextFormat f;
        f.addDefaultHeader = true; // UTF-8 declaration, no DTD
        f.lineWrapLength = 60;
        f.newLineChars = "\r\n";
        return f;
    }();
    return format;
}

namespace
{
bool isContainer (const juce::String& tag)
{
    // The watch list: per server, per list; the server listings are replaced as one.
    for (const auto* name : { "user", "serverData", "Server", "watchEquipIds" })
        if (tag.equalsIgnoreCase (name))
            return true;
    return false;
}
} // namespace

// Under an advisory lock shared with other processes, the file is read again first and only what
// changed here since it was last read or written goes on top of it (TreeMerge): another process's
// change of another key or entry stays, and the trees in memory take it too. A file that no longer
// reads is kept aside (logged) and replaced.
void UserSettings::saveFile()
{
    std::unique_ptr<juce::XmlElement> local;
    std::uint64_t snapshot = 0;
    {
        const juce::ScopedLock sl (lock);
        local = userTree.createXml();
        if (local == nullptr)
            return;
        snapshot = ++shared->snapshotsTaken;
    }

    const std::lock_guard<std::mutex> fl (fileLock());
    if (snapshot <= shared->snapshotWritten)
        return; // a later snapshot of these trees is already on disk

    if (! userFile.getParentDirectory().createDirectory())
        log (SettingsTexts::createFailed);

    // Another process may have written the file since: its changes stay, ours go on top.
    const SharedFileUpdate update (userFile);
    bool unreadableStays = false;
    auto merged = update.readAgain ({}, &unreadableStays);
    if (unreadableStays)
    {
        log (SettingsTexts::writeFailed);
        return;
    }
    // Only a file of the layout load() takes is merged; any other (the older layout, which
    // was migrated when it was loaded) is replaced, as it was when it was loaded.
    if (merged == nullptr || ! merged->getTagName().equalsIgnoreCase ("user")
        || findChildIgnoringCase (*merged, "settings") == nullptr
        || findChildIgnoringCase (*merged, "serverListings") == nullptr)
        merged = std::make_unique<juce::XmlElement> (*local);
    else
    {
        merged->setTagName ("user");
        for (auto* child : merged->getChildIterator())
            for (const auto* tag : { "settings", "serverListings" })
                if (child->getTagName().equalsIgnoreCase (tag))
                    child->setTagName (tag);
        TreeMerge::apply (shared->base.get(), *local, *merged, isContainer);
    }

    // The password in memory is always empty: what the file keeps is decided below alone.
    auto* mergedSettings = merged->getChildByName ("settings");
    auto* localSettings = local->getChildByName ("settings");
    if (mergedSettings != nullptr && localSettings != nullptr)
    {
        if (localSettings->hasAttribute ("password"))
            mergedSettings->setAttribute ("password", localSettings->getStringAttribute ("password"));
        else
            mergedSettings->removeAttribute ("password");
    }

    juce::String text;
    {
        const juce::ScopedLock sl (lock);
        juce::XmlElement toWrite (*merged);
        // Empty while the secret store holds it, its Base64 text where no store could take it.
        if (auto* settings = toWrite.getChildByName ("settings"))
            if (settings->hasAttribute ("password") || shared->filePassword.isNotEmpty())
                settings->setAttribute ("password", shared->filePassword);
        text = toWrite.toString (fileFormat());
    }

    if (! AtomicFileWriter::writeText (userFile, text))
    {
        log (SettingsTexts::writeFailed);
        return;
    }
    shared->snapshotWritten = snapshot;

    // The trees in memory take the other process's changes too, in place (holders keep theirs).
    {
        const juce::ScopedLock sl (lock);
        auto target = userTree;
        TreeMerge::apply (juce::ValueTree::fromXml (*local), juce::ValueTree::fromXml (*merged), target, isContainer);
    }
    shared->base = std::move (merged);
}

juce::var UserSettings::getSetting (const juce::Identifier& key) const
{
    const juce::ScopedLock sl (lock);
    return settingsTree.getProperty (key);
}

void UserSettings::setSetting (const juce::Identifier& key, const juce::var& value)
{
    {
        const juce::ScopedLock sl (lock);
        settingsTree.setProperty (key, value, nullptr);
    }
    saveFile();
}

void UserSettings::updateCachedValues()
{
    const juce::ScopedLock sl (lock);
    idleTimeoutEnabled = settingsTree.getProperty ("enableIdleTimeout").toString() == "yes";
    userTimeoutSteps = clampUserTimeout (settingsTree.getProperty ("userTimeout"));
}

//==============================================================================
void UserSettings::getFormat (double& sampleRate, CodecType& type, CodecBitDepth& depth, CodecBitRate& rate) const
{
    getFormatFor (getSetting ("format").toString().getIntValue(), sampleRate, type, depth, rate);
}

double UserSettings::getDelayMs (int delaySize) noexcept
{
    static constexpr double delays[] = { 150.0, 340.0, 600.0, 1000.0, 1200.0, 1800.0, 2500.0 };
    if (delaySize >= delay150ms && delaySize <= delay2500ms)
        return delays[delaySize - 1];
    return 1200.0;
}

void UserSettings::getFormatFor (int format, double& sampleRate, CodecType& type, CodecBitDepth& depth,
                                 CodecBitRate& rate) noexcept
{
    struct Row
    {
        double sampleRate;
        CodecType type;
        CodecBitDepth depth;
        CodecBitRate rate;
    };
    static constexpr Row rows[] = {
        { 44100.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { 88200.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 96000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { 44100.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 48000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
        { 88200.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 96000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
        { 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K },     { 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_256K },
        { 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_128K },
    };
    static constexpr Row other { 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS };

    const auto& row = (format >= flac24at44k && format <= opus128k) ? rows[format - 1] : other;
    sampleRate = row.sampleRate;
    type = row.type;
    depth = row.depth;
    rate = row.rate;
}

int UserSettings::clampUserTimeout (const juce::var& value)
{
    // Text that is not a number reads as 0; anything outside 5 to 30 minutes is brought into it.
    const auto steps = value.toString().getLargeIntValue();
    return static_cast<int> (juce::jlimit<juce::int64> (1, 6, steps));
}
