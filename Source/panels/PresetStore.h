#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <mutex>

/** The two preset files, factory and user ("presets.xml" under the machine-wide and the user's
    folder), each parsed once and shared by every panel, title bar and editor of every plug-in
    instance in the process, so that a write by one holder never drops what another stored: each
    writer changes the one user tree and writes the file from it (writeUserFile), merged with what
    other processes wrote meanwhile. The
    factory file is installed with the plug-in and is never created or written.

    A file's tree: the root (any tag), its first child "Equipment" (any letter case), and under
    that one element per model whose "name" is the model id. Model elements are never removed
    while the store lives, so a holder may keep a pointer to one.

    @code
    auto presets = PresetStore::getDefault();
    const juce::ScopedLock sl (presets->getLock());
    auto* mine = presets->findUnitPresets (PresetStore::user, "UA_1176");
    @endcode

    Threads: every access to a tree holds getLock(). Ownership: one store per pair of files,
    held by std::shared_ptr by its users and by the process-wide list, which lets go at the
    framework's shutdown. */
class PresetStore
{
public:
    enum Kind
    {
        factory = 0,
        user = 1,
    };

    // [any]
    /** The store of the default files (Paths::getFactoryPresetsFile, getUserPresetsFile). */
    static std::shared_ptr<PresetStore> getDefault();

    /** The store of a pair of files, parsed when it is first asked for. */
    static std::shared_ptr<PresetStore> forFiles (const juce::File& factoryFile, const juce::File& userFile);

    const juce::File& getFile (Kind kind) const noexcept { return files[kind]; }

    /** Held around every use of a tree or an element in it. */
    juce::CriticalSection& getLock() const noexcept { return lock; }

    // [any] with getLock() held
    /** The file's root element; null when the file was missing or did not parse. */
    juce::XmlElement* getRoot (Kind kind) const noexcept { return roots[kind].get(); }

    /** The model's element in a file: the first child of the first "Equipment" element (letter
        case ignored) whose "name" equals the model id exactly. In the user file, an "Equipment"
        element without one gains a new "Equip" element for the model, in memory only. Null
        without a root, without "Equipment", or (factory file) without a match. */
    juce::XmlElement* findUnitPresets (Kind kind, const juce::String& model);

    /** The first child of the root whose tag is "Equipment", letter case ignored, or null. */
    static juce::XmlElement* findEquipment (juce::XmlElement* root);

    //==============================================================================
    // [message]
    /** What the editor does when it is built: without a user tree, starts a new one (root "Top"
        holding an empty "Equipment") and writes it. A user file that exists but does not parse
        is first renamed to a free name beside it ("presets-unreadable.xml", then with a number)
        and the log says where it went; if it cannot be moved it stays untouched and no new tree
        is started. Does nothing when the tree exists. */
    void prepareUserFile();

    // [any]; takes getLock() for the moment it copies the tree, and holds it not while writing
    /** Writes the whole user tree over the user file in one step (AtomicFileWriter), in the
        settings' XML form (UserSettings::getFileFormat). A failure is logged and leaves the old
        file whole; the tree keeps the change. Writes of two threads never put an older tree
        over a newer one. @returns true when the file holds the tree, false without a tree or on
        failure. Under an advisory lock shared with other processes the file is read again first,
        and only what changed here since it was last read or written goes on top of it: presets
        another process stored or removed meanwhile stay so, in the file and in the tree. A file
        that no longer reads is kept aside (keptAsideFile, logged) and replaced by the tree. */
    bool writeUserFile();

    /** Where prepareUserFile keeps an unreadable user file: the first free name of
        "<name>-unreadable.xml", "<name>-unreadable2.xml" and so on beside it. [any] */
    static juce::File keptAsideFile (const juce::File& unreadable);

    PresetStore (const juce::File& factoryFile, const juce::File& userFile);

private:
    juce::File files[2];
    std::unique_ptr<juce::XmlElement> roots[2];
    mutable juce::CriticalSection lock;

    static bool isContainer (const juce::String& tag);

    std::unique_ptr<juce::XmlElement> base; // the user tree as the file last held it here; under fileLock
    std::mutex fileLock;                 // held while the user file is written
    std::uint64_t snapshotsTaken = 0;    // under lock
    std::uint64_t snapshotWritten = 0;   // under fileLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
