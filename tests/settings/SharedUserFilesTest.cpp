// The user's own files when two processes write them: each write reads the file again under an
// advisory lock and puts only its own changes on top, so neither process loses the other's.
// A second process is stood in for by a second store (or settings object) that reads the file
// on its own, through another path to the same folder.
#include "helpers/LogCapture.h"
#include "helpers/PresetFiles.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/ScopedEnv.h"
#include "panels/PresetStore.h"
#include "settings/SettingsTexts.h"
#include "settings/SharedFileUpdate.h"
#include "settings/TreeMerge.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

using tessivar::test::LogCapture;
using tessivar::test::NoSecretService;
using tessivar::test::PresetFolders;

namespace
{
std::unique_ptr<juce::XmlElement> xml (const char* text)
{
    auto parsed = juce::parseXML (juce::String (text));
    EXPECT_NE (parsed, nullptr) << text;
    return parsed;
}

bool isPresetContainer (const juce::String& tag)
{
    return tag == "Equipment" || tag == "Equip" || tag == "RackPresets" || tag == "Category";
}

/** The user preset names of a model in a tree, in order. */
juce::StringArray presetNames (const juce::XmlElement* root, const juce::String& model)
{
    juce::StringArray names;
    if (auto* equipment = root != nullptr ? root->getChildByName ("Equipment") : nullptr)
        for (auto* equip : equipment->getChildWithTagNameIterator ("Equip"))
            if (equip->getStringAttribute ("name") == model)
                for (auto* preset : equip->getChildIterator())
                    names.add (preset->getStringAttribute ("name"));
    return names;
}

void addPreset (PresetStore& store, const juce::String& model, const juce::String& name)
{
    const juce::ScopedLock sl (store.getLock());
    auto* equip = store.findUnitPresets (PresetStore::user, model);
    ASSERT_NE (equip, nullptr);
    auto* preset = equip->createNewChildElement ("Preset");
    preset->setAttribute ("name", name);
    preset->createNewChildElement ("PARAM")->setAttribute ("id", 0);
}
} // namespace

// What one writer changed goes on top of what another wrote meanwhile; what neither touched stays.
TEST (SharedUserFilesTest, MergeKeepsTheOtherWritersChanges)
{
    struct Case
    {
        const char* what;
        const char* base;
        const char* local;
        const char* other;
        const char* expected;
    };
    const Case cases[] = {
        { "each writer sets another key",
          R"(<user><settings a="1" b="1"/></user>)", R"(<user><settings a="2" b="1"/></user>)",
          R"(<user><settings a="1" b="3"/></user>)", R"(<user><settings a="2" b="3"/></user>)" },
        { "a key dropped here goes, a key added there stays",
          R"(<user><settings a="1" b="1"/></user>)", R"(<user><settings a="1"/></user>)",
          R"(<user><settings a="1" b="1" c="5"/></user>)", R"(<user><settings a="1" c="5"/></user>)" },
        { "each writer adds a preset to one model",
          R"(<Top><Equipment><Equip name="M"/></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="mine"><PARAM id="0"/></Preset></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="theirs"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="theirs"/><Preset name="mine"><PARAM id="0"/></Preset></Equip></Equipment></Top>)" },
        { "both start the model's element; a same-named preset is a second one",
          R"(<Top><Equipment/></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="1"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="2"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="2"/><Preset name="p" v="1"/></Equip></Equipment></Top>)" },
        { "a removed preset goes, the other's new one stays",
          R"(<Top><Equipment><Equip name="M"><Preset name="a"/><Preset name="b"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="b"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="a"/><Preset name="b"/><Preset name="c"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="b"/><Preset name="c"/></Equip></Equipment></Top>)" },
        { "of two same-named presets the one removed goes",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="1"/><Preset name="p" v="2"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="2"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="1"/><Preset name="p" v="2"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="p" v="2"/></Equip></Equipment></Top>)" },
        { "a replaced entry replaces the other's copy whole",
          R"(<user><serverListings><S name="a"/></serverListings></user>)",
          R"(<user><serverListings><S name="b"/><S name="c"/></serverListings></user>)",
          R"(<user><serverListings><S name="a"/></serverListings><extra/></user>)",
          R"(<user><serverListings><S name="b"/><S name="c"/></serverListings><extra/></user>)" },
        { "nothing known of the file: all of this writer's entries are added",
          nullptr, R"(<Top><Equipment><Equip name="M"><Preset name="mine"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="theirs"/></Equip></Equipment></Top>)",
          R"(<Top><Equipment><Equip name="M"><Preset name="theirs"/><Preset name="mine"/></Equip></Equipment></Top>)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto base = c.base != nullptr ? xml (c.base) : nullptr;
        const auto local = xml (c.local);
        auto target = xml (c.other);
        TreeMerge::apply (base.get(), *local, *target, isPresetContainer);
        EXPECT_TRUE (target->isEquivalentTo (xml (c.expected).get(), false)) << target->toString();

        // The same merge on a live ValueTree, as the settings do it in memory.
        auto tree = juce::ValueTree::fromXml (c.other);
        TreeMerge::apply (base != nullptr ? juce::ValueTree::fromXml (*base) : juce::ValueTree(),
                          juce::ValueTree::fromXml (*local), tree, isPresetContainer);
        EXPECT_TRUE (tree.isEquivalentTo (juce::ValueTree::fromXml (c.expected))) << tree.toXmlString();
    }
}

// Two stores over one file, as two processes hold it: each stores and removes presets (unit and
// rack presets) after the other has read the file; the file and both trees end with every change.
TEST (SharedUserFilesTest, TwoStoresOfOneFileKeepBothPresets)
{
    PresetFolders folders ("two-stores");
    const auto factory = PresetFolders::factoryFile(), user = PresetFolders::userFile();
    auto first = std::make_shared<PresetStore> (factory, user);
    first->prepareUserFile();
    auto second = std::make_shared<PresetStore> (factory, user); // reads the file now

    addPreset (*first, "UA_1176", "first's");
    ASSERT_TRUE (first->writeUserFile());
    addPreset (*second, "UA_1176", "second's");
    {
        const juce::ScopedLock sl (second->getLock());
        second->getRoot (PresetStore::user)->createNewChildElement ("RackPresets")->createNewChildElement ("Category")
            ->setAttribute ("name", "drums");
    }
    ASSERT_TRUE (second->writeUserFile());

    auto onDisk = juce::parseXML (user);
    ASSERT_NE (onDisk, nullptr);
    EXPECT_EQ (presetNames (onDisk.get(), "UA_1176"), juce::StringArray ({ "first's", "second's" }));
    EXPECT_NE (onDisk->getChildByName ("RackPresets"), nullptr);
    {
        const juce::ScopedLock sl (second->getLock());
        EXPECT_EQ (presetNames (second->getRoot (PresetStore::user), "UA_1176"),
                   juce::StringArray ({ "first's", "second's" }))
            << "the tree in memory takes the other's preset";
    }

    // The first store removes its own preset without ever having seen the second's.
    {
        const juce::ScopedLock sl (first->getLock());
        auto* equip = first->findUnitPresets (PresetStore::user, "UA_1176");
        equip->removeChildElement (equip->getChildElement (0), true);
    }
    ASSERT_TRUE (first->writeUserFile());
    onDisk = juce::parseXML (user);
    EXPECT_EQ (presetNames (onDisk.get(), "UA_1176"), juce::StringArray ({ "second's" }));
    ASSERT_NE (onDisk->getChildByName ("RackPresets"), nullptr);
    EXPECT_NE (onDisk->getChildByName ("RackPresets")->getChildByName ("Category"), nullptr);
}

// A file that no longer parses when it is read again before a write loses nothing: it is kept
// aside with a log line, and the file then holds this store's presets.
TEST (SharedUserFilesTest, UnreadableFileAtWriteIsKeptAsideAndLogged)
{
    PresetFolders folders ("unreadable-at-write");
    LogCapture log;
    auto store = std::make_shared<PresetStore> (PresetFolders::factoryFile(), PresetFolders::userFile());
    store->prepareUserFile();
    addPreset (*store, "LA2A", "kept");
    const juce::String garbage ("<Top><Equipment><Equip name=\"LA2A\"><Preset name=\"half");
    PresetFolders::writeUser (garbage);

    ASSERT_TRUE (store->writeUserFile());
    const auto kept = PresetFolders::userFile().getSiblingFile ("presets-unreadable.xml");
    EXPECT_EQ (kept.loadFileAsString(), garbage);
    EXPECT_EQ (log.countStartingWith (juce::String (" ") + SettingsTexts::unreadableKept), 1);
    const auto onDisk = juce::parseXML (PresetFolders::userFile());
    EXPECT_EQ (presetNames (onDisk.get(), "LA2A"), juce::StringArray ({ "kept" }));
}

// Two settings objects of two processes (the second reaches the folder through a link, so it
// shares nothing with the first) each set another key: the file keeps both, each object sees both.
TEST (SharedUserFilesTest, TwoProcessesSettingsKeepBothKeys)
{
    PresetFolders folders ("two-settings");
    NoSecretService noStore;
    const auto realRoot = Paths::getUserLibraryFolder();
    const auto linked = folders.root.getChildFile ("linked-user");
    ASSERT_TRUE (realRoot.createSymbolicLink (linked, true));

    UserSettings first;
    std::unique_ptr<UserSettings> second;
    {
        ::ScopedEnv other ("TESSIVAR_USER_ROOT", linked.getFullPathName().toStdString());
        second = std::make_unique<UserSettings>();
    }
    ASSERT_NE (first.userFile.getFullPathName(), second->userFile.getFullPathName());

    first.setSetting ("email", "first@example.org");
    second->setSetting ("logToFile", "yes");

    const auto onDisk = juce::parseXML (first.userFile);
    ASSERT_NE (onDisk, nullptr);
    const auto* settings = onDisk->getChildByName ("settings");
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getStringAttribute ("email"), "first@example.org");
    EXPECT_EQ (settings->getStringAttribute ("logToFile"), "yes");
    EXPECT_EQ (second->getSetting ("email").toString(), "first@example.org");

    second.reset(); // its last save keeps the first's key too
    first.setSetting ("showTooltips", "no");
    const auto after = juce::parseXML (first.userFile);
    EXPECT_EQ (after->getChildByName ("settings")->getStringAttribute ("logToFile"), "yes");
    EXPECT_EQ (after->getChildByName ("settings")->getStringAttribute ("email"), "first@example.org");
}

// The lock is one writer's at a time, across open descriptors as across processes; a writer that
// cannot have it within its bound says so and goes on.
TEST (SharedUserFilesTest, LockIsExclusiveAndBounded)
{
    PresetFolders folders ("lock");
    LogCapture log;
    const auto file = PresetFolders::userFile();
    file.getParentDirectory().createDirectory();
    {
        const SharedFileUpdate holder (file);
        ASSERT_TRUE (holder.isLocked());
        const SharedFileUpdate waiter (file, 20);
        EXPECT_FALSE (waiter.isLocked());
        EXPECT_EQ (log.countStartingWith (juce::String (" ") + SettingsTexts::fileLockFailed), 1);
    }
    const SharedFileUpdate after (file, 20);
    EXPECT_TRUE (after.isLocked());
}
