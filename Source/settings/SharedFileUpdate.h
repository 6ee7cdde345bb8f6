#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One update of a file that other processes may write too (the user's settings, the user's
    presets): holds an advisory lock (flock) on the file's folder for as long as it lives, so that
    reading the file again, merging and writing it happen as one step against every other
    process (and every other update in this one) that takes the same lock. Nothing is left in the
    folder for it; the files of one folder take turns.

    @code
    const SharedFileUpdate update (file);
    auto fresh = update.readAgain ({});     // what the file holds now, null when missing
    ...merge, then AtomicFileWriter::writeText (file, ...)
    @endcode

    A lock that cannot be had within a few seconds (a stuck process) is logged and the update goes
    ahead without it. [any]; never on the audio thread. */
class SharedFileUpdate
{
public:
    explicit SharedFileUpdate (const juce::File& file, int maxWaitMs = 5000);
    ~SharedFileUpdate();

    bool isLocked() const noexcept { return fd >= 0 && locked; }

    /** The file's content parsed again, or null when the file is missing. A file that exists but
        does not parse, or whose root tag is not `rootTag` (letter case ignored; any tag when
        empty), is moved aside to keptAsideFile() and the log says where; null then too. When it
        cannot be moved it stays, the log says so and `unreadableStays` (when given) is set. */
    std::unique_ptr<juce::XmlElement> readAgain (const juce::String& rootTag, bool* unreadableStays = nullptr) const;

    /** Where an unreadable file goes: the first free name of "<name>-unreadable.xml",
        "<name>-unreadable2.xml" and so on beside it. */
    static juce::File keptAsideFile (const juce::File& unreadable);

private:
    juce::File file;
    int fd = -1;
    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE (SharedFileUpdate)
};
