/*
 * Keeps one store for each pair of preset file paths in the process, and writes the shared user
 * tree back to disk without losing entries that others added. getDefault and forFiles go through a
 * process-wide list, which builds a store, and so parses its files, on the first request. Holders
 * then edit the user tree under lock and call writeUserFile, which copies the tree, merges the
 * copy with the file, writes the result and folds it back into memory. Where both mutexes are
 * held, fileLock is taken first and lock inside it, so writeUserFile must be entered without lock.
 */
#include "panels/PresetStore.h"

#include "panels/PanelTexts.h"
#include "settings/AtomicFileWriter.h"
#include "settings/Paths.h"
#include "settings/SharedFileUpdate.h"
#include "settings/TreeMerge.h"
#include "settings/UserSettings.h"

#include <juce_events/juce_events.h>

#include <map>
#include <mutex>

namespace
{
/** Every store of the process, by its two paths; emptied at the framework's shutdown. */
class PresetStoreList : public juce::DeletedAtShutdown
{
public:
    // Clears the static instance pointer, which would otherwise still point at the deleted list.
    ~PresetStoreList() override { clearSingletonInstance(); }

    std::shared_ptr<PresetStore> get (const juce::File& factoryFile, const juce::File& userFile)
    {
        const std::lock_guard<std::mutex> l (lock);
        // For a new key operator[] inserts a null pointer, filled below. The mutex stays held
        // while the store parses its files, so two threads asking first for the same pair still
        // share one store.
        auto& store = stores[{ factoryFile.getFullPathName(), userFile.getFullPathName() }];
        if (store == nullptr)
            store = std::make_shared<PresetStore> (factoryFile, userFile);
        return store;
    }

    JUCE_DECLARE_SINGLETON (PresetStoreList, false)

private:
    std::mutex lock;
    std::map<std::pair<juce::String, juce::String>, std::shared_ptr<PresetStore>> stores;
};

JUCE_IMPLEMENT_SINGLETON (PresetStoreList)

void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}
} // namespace

std::shared_ptr<PresetStore> PresetStore::getDefault()
{
    return forFiles (Paths::getFactoryPresetsFile(), Paths::getUserPresetsFile());
}

std::shared_ptr<PresetStore> PresetStore::forFiles (const juce::File& factoryFile, const juce::File& userFile)
{
    return PresetStoreList::getInstance()->get (factoryFile, userFile);
}

PresetStore::PresetStore (const juce::File& factoryFile, const juce::File& userFile)
    : files { factoryFile, userFile }
{
    // A missing file and one that does not parse both leave a null root; prepareUserFile tells
    // them apart by looking at the disk again.
    for (int kind : { factory, user })
        if (files[kind].existsAsFile())
            roots[kind] = juce::parseXML (files[kind]);
    if (roots[user] != nullptr)
        base = std::make_unique<juce::XmlElement> (*roots[user]);
}

bool PresetStore::isContainer (const juce::String& tag)
{
    // Presets are whole entries; the levels above them gather entries from every writer.
    for (const auto* name : { PanelText::presetEquipment, PanelText::presetModel, "Server", "RackPresets", "Category" })
        if (tag.equalsIgnoreCase (name))
            return true;
    return false;
}

juce::XmlElement* PresetStore::findEquipment (juce::XmlElement* root)
{
    if (root != nullptr)
        for (auto* child : root->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (PanelText::presetEquipment))
                return child;
    return nullptr;
}

juce::XmlElement* PresetStore::findUnitPresets (Kind kind, const juce::String& model)
{
    auto* equipment = findEquipment (roots[kind].get());
    if (equipment == nullptr)
        return nullptr;

    for (auto* child : equipment->getChildIterator())
        if (child->hasAttribute (PanelText::presetName) && child->getStringAttribute (PanelText::presetName) == model)
            return child;

    // Only the user tree grows on a lookup; a second call for the same model finds the element
    // added here.
    if (kind != user)
        return nullptr;

    auto* added = equipment->createNewChildElement (PanelText::presetModel);
    added->setAttribute (PanelText::presetName, model);
    return added;
}

//==============================================================================
juce::File PresetStore::keptAsideFile (const juce::File& unreadable)
{
    return SharedFileUpdate::keptAsideFile (unreadable);
}

void PresetStore::prepareUserFile()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    {
        const juce::ScopedLock sl (lock);
        if (roots[user] != nullptr)
            return;

        const auto& file = files[user];
        if (file.isDirectory())
        {
            // A directory also passes the exists() test below and would be renamed with all it
            // contains, so it is handled first.
            log (PanelText::presetsUnreadableStays + file.getFullPathName());
            return;
        }
        if (file.exists())
        {
            // Whatever it holds may be the user's only copy of their presets: never write over it.
            const auto kept = keptAsideFile (file);
            if (! file.moveFileTo (kept))
            {
                log (PanelText::presetsUnreadableStays + file.getFullPathName());
                return;
            }
            log (PanelText::presetsUnreadableKept + kept.getFullPathName());
        }

        roots[user] = std::make_unique<juce::XmlElement> (PanelText::presetRoot);
        roots[user]->createNewChildElement (PanelText::presetEquipment);
    }
    // Runs after the block above has released lock; holding it here could deadlock with a writer
    // that has fileLock and waits for lock.
    writeUserFile();
}

bool PresetStore::writeUserFile()
{
    std::unique_ptr<juce::XmlElement> local;
    std::uint64_t snapshot = 0;
    {
        const juce::ScopedLock sl (lock);
        if (roots[user] == nullptr)
            return false;
        local = std::make_unique<juce::XmlElement> (*roots[user]);
        snapshot = ++snapshotsTaken;
    }

    const std::lock_guard<std::mutex> fl (fileLock);
    // If copy 1 waits here while copy 2 is written, 1 <= 2 and the older copy is dropped; copy 2
    // was taken later from the same tree, so it already includes those changes.
    if (snapshot <= snapshotWritten)
        return true; // a later tree is on disk already

    const auto& file = files[user];
    file.getParentDirectory().createDirectory();

    // Another process may have written the file since: its presets stay, ours go on top.
    const SharedFileUpdate update (file);
    bool unreadableStays = false;
    auto merged = update.readAgain ({}, &unreadableStays);
    if (unreadableStays)
    {
        // Returning before base and snapshotWritten change keeps this edit a difference that the
        // next call tries to write again.
        log (PanelText::presetsWriteFailed + file.getFullPathName());
        return false;
    }
    // With base holding A and B, this tree A, B and C, and the file now only A, the merge gives A
    // and C: B stays removed and C is added.
    if (merged == nullptr)
        merged = std::make_unique<juce::XmlElement> (*local);
    else
        TreeMerge::apply (base.get(), *local, *merged, isContainer);

    if (! AtomicFileWriter::writeText (file, merged->toString (UserSettings::getFileFormat())))
    {
        log (PanelText::presetsWriteFailed + file.getFullPathName());
        return false;
    }
    snapshotWritten = snapshot;

    // The tree in memory takes the other process's entries too, in place: model elements stay.
    {
        // The copy serves as the common ancestor here, so a preset another thread added during the
        // write survives.
        const juce::ScopedLock sl (lock);
        TreeMerge::apply (local.get(), *merged, *roots[user], isContainer);
    }
    // base takes what the file holds, not the tree in memory, so edits made during the write still
    // count as changes next time.
    base = std::move (merged);
    return true;
}
