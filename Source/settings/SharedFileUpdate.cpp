/*
 * Serialises updates of a shared file by locking its folder, and reads the file afresh under that
 * lock. The constructor tries for the lock until a deadline and the destructor gives it up, so the
 * object has to live until the caller has written its result. Failing to get the lock does not
 * stop the update; isLocked() tells the difference. readAgain() separates a missing file from an
 * unreadable one, which it moves out of the way before the caller writes.
 */
#include "settings/SharedFileUpdate.h"

#include "settings/SettingsTexts.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace
{
void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** The whole file as text through one descriptor: a replacement meanwhile gives the old or the
    new version, never a mix. False when it cannot be opened or read. */
bool readWhole (const juce::File& file, juce::String& text)
{
    const int in = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    std::string data;
    char chunk[16384];
    bool ok = true;
    for (;;)
    {
        const auto n = ::read (in, chunk, sizeof (chunk));
        // A signal can interrupt the read before any data arrives; that is no error, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        data.append (chunk, static_cast<size_t> (n));
    }
    ::close (in);
    text = juce::String::fromUTF8 (data.data(), static_cast<int> (data.size()));
    return ok;
}
} // namespace

juce::File SharedFileUpdate::keptAsideFile (const juce::File& unreadable)
{
    return unreadable.getSiblingFile (unreadable.getFileNameWithoutExtension() + "-unreadable.xml")
        .getNonexistentSibling (false);
}

SharedFileUpdate::SharedFileUpdate (const juce::File& f, int maxWaitMs) : file (f)
{
    const auto folder = file.getParentDirectory();
    // The lock sits on the folder because a file replaced by renaming is a new inode, and a lock
    // on the old one would no longer hold back other writers.
    fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        log (SettingsTexts::fileLockFailed + folder.getFullPathName());
        return;
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + maxWaitMs;
    for (;;)
    {
        // Polling without blocking lets the deadline work; a wait of 0 ms still makes one attempt.
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;
        juce::Thread::sleep (5);
    }
    log (SettingsTexts::fileLockFailed + folder.getFullPathName());
}

SharedFileUpdate::~SharedFileUpdate()
{
    if (fd >= 0)
    {
        // Unlocking explicitly frees the lock even if a forked child still holds a copy of the
        // descriptor.
        if (locked)
            ::flock (fd, LOCK_UN);
        ::close (fd);
    }
}

std::unique_ptr<juce::XmlElement> SharedFileUpdate::readAgain (const juce::String& rootTag, bool* unreadableStays) const
{
    if (unreadableStays != nullptr)
        *unreadableStays = false;
    if (! file.exists())
        return nullptr;

    juce::String text;
    std::unique_ptr<juce::XmlElement> xml;
    // A failed read leaves xml null, so it is handled below just like text that does not parse.
    if (file.existsAsFile() && readWhole (file, text))
        xml = juce::parseXML (text);
    if (xml != nullptr && (rootTag.isEmpty() || xml->getTagName().equalsIgnoreCase (rootTag)))
        return xml;

    // Whatever it holds may be the user's only copy: never written over, kept aside.
    const auto kept = keptAsideFile (file);
    if (! file.isDirectory() && file.moveFileTo (kept))
    {
        log (SettingsTexts::unreadableKept + file.getFullPathName() + " -> " + kept.getFullPathName());
        return nullptr;
    }
    log (SettingsTexts::unreadableStays + file.getFullPathName());
    // Null alone also means missing or moved aside; this flag tells the caller that the old
    // content is still in place.
    if (unreadableStays != nullptr)
        *unreadableStays = true;
    return nullptr;
}
