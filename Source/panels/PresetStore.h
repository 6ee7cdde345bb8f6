#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The two unit-preset files, factory and user ("presets.xml" under the machine-wide and the
    user's folder), each parsed once and shared by every panel, title bar and editor of every
    plug-in instance in the process, so that a write by one holder never drops what another
    stored. It only reads; the preset operations change the trees and write the files.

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

    PresetStore (const juce::File& factoryFile, const juce::File& userFile);

private:
    juce::File files[2];
    std::unique_ptr<juce::XmlElement> roots[2];
    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetStore)
};
