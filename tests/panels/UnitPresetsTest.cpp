// Unit presets: the selector's items, recalling a preset (values from the file are outside
// input), storing and deleting user presets, the rack-preset unit entry, and the user file's
// writing: its form, a file that does not parse, a failed write and several writers.
#include "helpers/LogCapture.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PresetFiles.h"
#include "helpers/ProcessorServer.h"
#include "helpers/ReadOnlyFolder.h"
#include "panels/EquipComp.h"
#include "panels/PanelTexts.h"
#include "panels/PresetStore.h"
#include "panels/UnitPresets.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sys/stat.h>

using namespace tessivar::test;

namespace
{
// It is also the equip_id in the records the server receives. The recall test searches for
// "equip_id":11 as literal text, so that string has to change along with this constant.
constexpr int ua1176 = 11; // UA_1176_1 on the stand-in server

std::unique_ptr<MainProcessor> makeProcessor()
{
    // Comes before the construction, so the setting is already in place for whatever the
    // processor's constructor reads.
    keepWebServiceLocal();
    return std::make_unique<MainProcessor> (juce::PluginHostType::UnknownHost);
}

// The key selects the unit's parameters in the registry, and a rack preset entry carries it as its
// name together with the id. A test with two units passes a second id with the second key.
std::shared_ptr<EquipComp> makePanel (MainProcessor& processor, const juce::String& model, const juce::String& key, int id = 1)
{
    return EquipComp::create<EquipComp> (processor.getPanelContext(), Equip::create (id, model, key, 0), "none.png");
}

// Timers and posted messages run only while the message loop does, so a test has to call this
// before it looks at anything that arrives asynchronously.
void pump (int ms = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

/** The selector's items as "id:text", a separator as "-". */
juce::StringArray itemsOf (juce::ComboBox& selector)
{
    juce::StringArray items;
    // The iterator walks the top level alone and does not enter submenus. Separators are items of
    // the menu too, which is why they show up in the expected lists.
    for (juce::PopupMenu::MenuItemIterator it (*selector.getRootMenu()); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("-") : juce::String (item.itemID) + ":" + item.text);
    }
    return items;
}

/** A preset element as a file holds it. */
juce::String presetXml (const juce::String& name, const juce::String& entries)
{
    // Name and entries go in as raw XML without escaping, so a caller must not pass a name that
    // holds a quote, an ampersand or an angle bracket.
    return "<Preset name=\"" + name + "\">" + entries + "</Preset>";
}

juce::String userFileWith (const juce::String& model, const juce::String& presets, const juce::String& rootTag = "Top")
{
    return "<" + rootTag + "><Equipment><Equip name=\"" + model + "\">" + presets + "</Equip></Equipment></" + rootTag + ">";
}

// getValue gives the normalised value from 0 to 1, the same scale as the value attributes in a
// preset, so the two can be compared directly.
std::vector<float> valuesOf (const ParameterRegistry::ParamList& params)
{
    std::vector<float> values;
    for (auto* p : params)
        values.push_back (p->getValue());
    return values;
}

void setAll (const ParameterRegistry::ParamList& params, float value)
{
    for (auto* p : params)
        p->setValueNotifyingHost (value);
}
} // namespace

//==============================================================================
// Which presets the selector lists, under which ids, and when it is shown.
TEST (UnitPresetsTest, SelectorListsNamedPresetsByPosition)
{
    auto processor = makeProcessor();
    struct Case
    {
        const char* name;
        bool standInFactory;
        const char* user;             // nullptr: no user file
        bool visible;
        juce::StringArray items;
    };
    // Factory ids count from 1001 and user ids from 2001, by position in the file. Nameless
    // presets are counted but not listed: the factory file's second preset has no name, so 1002 is
    // missing, and two nameless user presets in front of "C" give it 2003. The last case shows
    // that visibility depends on the model having presets in the file, not on the list having
    // items.
    const Case cases[] = {
        { "neither file", false, nullptr, false, {} },
        { "stand-in factory file: a nameless preset and a name twice", true, nullptr, true,
          { "1001:Vocal Smooth", "1003:Drum Smash", "1004:Vocal Smooth" } },
        { "user presets only, no line above them", false, "<Preset name=\"A\"/><Preset name=\"B\"/>", true, { "2001:A", "2002:B" } },
        { "both, a nameless user preset keeps its id free", true, "<Preset/><Preset name=\"\"/><Preset name=\"C\"/>", true,
          { "1001:Vocal Smooth", "1003:Drum Smash", "1004:Vocal Smooth", "-", "2003:C" } },
        { "only nameless presets: shown, empty", false, "<Preset/><X/>", true, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new set of folders for each case keeps the files of one case from being found by the
        // next.
        PresetFolders folders (c.name);
        if (c.standInFactory)
        {
            ASSERT_TRUE (PresetFolders::installStandInFactory());
        }
        if (c.user != nullptr)
            PresetFolders::writeUser (userFileWith ("UA_1176", c.user));
        // The panel is made after the files are written, so its store finds them whenever it first
        // reads.
        auto panel = makePanel (*processor, "UA_1176", "UA_1176_1");

        juce::ComboBox selector;
        // A new component is invisible in JUCE. Without this line the "neither file" case would
        // pass even if fillSelector did not hide the selector.
        selector.setVisible (true);
        UnitPresets::fillSelector (selector, *panel);
        EXPECT_EQ (selector.isVisible(), c.visible);
        EXPECT_EQ (itemsOf (selector), c.items);
        // Filling must not choose a preset. With id 0 and an empty text the box draws its
        // placeholder instead of a preset's name.
        EXPECT_EQ (selector.getSelectedId(), 0);
        EXPECT_EQ (selector.getText(), "");
        EXPECT_EQ (selector.getTextWhenNothingSelected(), "<Presets>");
    }

    // No presets at all: the editor's start makes the user file; the first save shows the one entry.
    PresetFolders folders ("first save");
    auto panel = makePanel (*processor, "UA_1176", "UA_1176_1");
    EXPECT_EQ (panel->getUserUnitPresets(), nullptr) << "no user file yet";
    panel->getPresetStore()->prepareUserFile();
    EXPECT_TRUE (PresetFolders::userFile().existsAsFile());
    // A second unit of the same model, made once the file exists. The file has no presets for the
    // model yet, so the selector stays hidden until the save adds one.
    auto later = makePanel (*processor, "UA_1176", "UA_1176_2", 2);
    juce::ComboBox selector;
    UnitPresets::fillSelector (selector, *later);
    EXPECT_FALSE (selector.isVisible());
    ASSERT_TRUE (UnitPresets::saveNew (*later, "First"));
    // This selector was hidden a moment ago, so here fillSelector must show it by itself. The case
    // table above starts from a visible one and cannot prove that.
    UnitPresets::fillSelector (selector, *later);
    EXPECT_TRUE (selector.isVisible());
    EXPECT_EQ (itemsOf (selector), juce::StringArray { "2001:First" });
}

//==============================================================================
// A recall sets parameters by the entries' positions; what the file holds is outside input.
TEST (UnitPresetsTest, RecallSetsParametersByPositionAndLimitsWhatTheFileHolds)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameterRegistry().getEquipParams ("UA_1176_2");
    // The cases below rest on exactly 12 parameters: positions 0 to 11 are valid, and 12 is the
    // first one past the end.
    ASSERT_EQ (params.size(), 12u);
    struct Case
    {
        const char* name;
        const char* entry;
        int changed;          // the parameter that changes, -1 none
        float expected;
    };
    // The large ids are chosen for what 32 bits would make of them: 4294967296 is 2^32 and would
    // become 0, 4294967298 would become 2 and -4294967295 would become 1, each a valid position.
    // 2147483648 is one above the largest int and would turn negative, which is skipped anyway, so
    // there the log line alone tells a refusal from a plain skip. Ids such as 12, 99 and -1 are
    // skipped without a log line.
    const Case cases[] = {
        { "plain", "<PARAM id=\"2\" value=\"0.75\"/>", 2, 0.75f },
        { "no value sets 0", "<PARAM id=\"1\"/>", 1, 0.0f },
        { "no id goes to position 0", "<PARAM value=\"0.6\"/>", 0, 0.6f },
        { "an id that is no number goes to position 0", "<PARAM id=\"x3\" value=\"0.4\"/>", 0, 0.4f },
        { "leading digits count", "<PARAM id=\"3abc\" value=\"0.9\"/>", 3, 0.9f },
        { "any tag counts", "<Whatever id=\"1\" value=\"0.3\"/>", 1, 0.3f },
        { "id 99 of 12 is skipped", "<PARAM id=\"99\" value=\"0.9\"/>", -1, 0.0f },
        { "id 12 of 12 is skipped", "<PARAM id=\"12\" value=\"0.9\"/>", -1, 0.0f },
        { "a negative id is skipped", "<PARAM id=\"-1\" value=\"0.9\"/>", -1, 0.0f },
        { "4294967296 is refused, not wrapped to 0", "<PARAM id=\"4294967296\" value=\"0.9\"/>", -1, 0.0f },
        { "4294967298 is refused, not wrapped to 2", "<PARAM id=\"4294967298\" value=\"0.9\"/>", -1, 0.0f },
        { "-4294967295 is refused, not wrapped to 1", "<PARAM id=\"-4294967295\" value=\"0.9\"/>", -1, 0.0f },
        { "2147483648 is refused", "<PARAM id=\"2147483648\" value=\"0.9\"/>", -1, 0.0f },
        { "leading zeros are no overflow", "<PARAM id=\"0000000000003\" value=\"0.9\"/>", 3, 0.9f },
        { "NaN is skipped", "<PARAM id=\"2\" value=\"nan\"/>", -1, 0.0f },
        { "infinity is skipped", "<PARAM id=\"2\" value=\"inf\"/>", -1, 0.0f },
        { "an overflow is skipped", "<PARAM id=\"2\" value=\"1e999\"/>", -1, 0.0f },
        { "5.0 is limited to 1", "<PARAM id=\"3\" value=\"5.0\"/>", 3, 1.0f },
        { "below 0 is limited to 0", "<PARAM id=\"0\" value=\"-2\"/>", 0, 0.0f },
    };
    auto panel = makePanel (*processor, "UA_1176", "UA_1176_2", 2);
    LogCapture log;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        log.clear();
        setAll (params, 0.5f);
        // Read back rather than assumed to be 0.5, because a stepped parameter settles on one of
        // its steps.
        auto before = valuesOf (params);
        const auto preset = juce::parseXML (presetXml ("p", c.entry));
        ASSERT_NE (preset, nullptr);
        panel->recallParamatersFromPreset (preset.get());
        // One expected value is replaced and the rest stay as read, so the loop below also catches
        // a recall that moves a neighbouring parameter.
        if (c.changed >= 0)
            before[(size_t) c.changed] = c.expected;
        const auto after = valuesOf (params);
        for (size_t i = 0; i < params.size(); ++i)
            EXPECT_FLOAT_EQ (after[i], before[i]) << "parameter " << i;
        // The expected log count is taken from the word "refused" in the case's name. Renaming a
        // case can therefore change what it checks.
        const bool overflow = juce::String (c.name).contains ("refused");
        EXPECT_EQ (log.countStartingWith (PanelText::presetIdRefused), overflow ? 1 : 0) << "a refusal is logged";
    }

    // A stepped parameter takes its step; the later entries of a preset still count after a
    // skipped one, in document order.
    setAll (params, 0.0f);
    // Id 99 is skipped and the entries behind it still apply. Parameter 4 gets 0.8 and lands on
    // its step at 1.0; parameter 0 gets 0.1 and then 0.2, so the last entry for a position wins.
    const auto mixed = juce::parseXML (presetXml ("m", "<PARAM id=\"99\" value=\"1\"/><PARAM id=\"4\" value=\"0.8\"/>"
                                                        "<PARAM id=\"0\" value=\"0.1\"/><PARAM id=\"0\" value=\"0.2\"/>"));
    panel->recallParamatersFromPreset (mixed.get());
    EXPECT_FLOAT_EQ (params[4]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (params[0]->getValue(), 0.2f);
}

// Recall from the selector: the chosen item's preset, of its kind, also among presets of one
// name; presets are shared by the units of a model, and the controls changed reach the server
// after the bridge's delay.
TEST (UnitPresetsTest, RecallFromTheSelectorReachesTheServer)
{
    ASSERT_TRUE (PresetFolders::installStandInFactory());
    // The first entry carries the name of a parameter of UA_1176_1 and is later recalled on
    // UA_1176_2, which works only if the name is ignored. The second preset shares its name with
    // factory preset 1003 but holds another value.
    PresetFolders::writeUser (userFileWith ("UA_1176",
                                            presetXml ("Saved on one", "<PARAM id=\"0\" name=\"UA_1176_1: Input\" value=\"0.12\"/>")
                                                + presetXml ("Drum Smash", "<PARAM id=\"0\" value=\"0.87\"/>")));
    ProcessorServer f;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { ua1176, ua1176 } });
    const auto& params = f.registry().getEquipParams ("UA_1176_1");
    auto panel = EquipComp::create<EquipComp> (f.context(), f.unit (ua1176), "none.png");
    // A new panel sends one SET_CONTROL for each of its parameters. These must have arrived before
    // the recall, or they would be counted as its effect.
    ASSERT_EQ (f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"" }, params.size()).size(), params.size())
        << "the new panel's announcement";
    pump (300);
    // The baseline for the counts below: records from this index on belong to the recall.
    const auto announced = f.controlRecords (ua1176).size();

    juce::ComboBox selector;
    UnitPresets::fillSelector (selector, *panel);
    // The selection is set without a notification, so nothing but the direct call to recallChosen
    // can cause the recall.
    auto choose = [&] (int id) {
        selector.setSelectedId (id, juce::dontSendNotification);
        return UnitPresets::recallChosen (selector, *panel);
    };

    // Taken before the recall, so the measured time contains the bridge's whole delay. Taken
    // afterwards, it could come out too short.
    const auto sentFrom = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (choose (1001));
    EXPECT_EQ (selector.getText(), "Vocal Smooth") << "the selector shows the recalled name";
    const std::vector<float> vocalSmooth { 0.5f, 0.45f, 0.3f, 0.6f, 0, 0, 0, 1, 1, 0, 0, 0 };
    for (size_t i = 0; i < params.size(); ++i)
        EXPECT_NEAR (params[i]->getValue(), vocalSmooth[i], 1e-6) << i;
    // Waits for one record beyond the baseline, that is, the first one caused by the recall. The
    // remaining ones get their time from the pump further down.
    const auto lines = f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"equip_id\":11," }, announced + 1);
    const auto arrivedAfter = juce::Time::getMillisecondCounterHiRes() - sentFrom;
    ASSERT_GT (lines.size(), announced);
    // The limit lies 10 ms below the nominal delay, which leaves room for a timer or clock that is
    // slightly off.
    EXPECT_GE (arrivedAfter, 90.0) << "the bridge waits its 100 ms first";
    pump (300);
    const auto all = f.controlRecords (ua1176);
    std::map<int, double> sent;
    // Keyed by control, so a control sent twice would fill one slot. Six records and six keys
    // together show that no control was repeated.
    for (size_t i = announced; i < all.size(); ++i)
        sent[(int) ProcessorServer::field (all[i], "ctrl_id")] = ProcessorServer::field (all[i], "value");
    EXPECT_EQ (all.size() - announced, 6u) << "the controls that changed, once each";
    // Checked before the lookups below, because operator[] on a map adds a missing key and would
    // change the size.
    EXPECT_EQ (sent.size(), 6u);
    EXPECT_NEAR (sent[0], 0.5, 1e-6);
    EXPECT_NEAR (sent[7], 1.0, 1e-6);

    // The second "Vocal Smooth" recalls its own values, not the first one's.
    ASSERT_TRUE (choose (1004));
    // 1004 is the fourth factory preset. A lookup by name would stop at 1001 and leave parameter 0
    // at 0.5 instead of 0.2.
    EXPECT_NEAR (params[0]->getValue(), 0.2f, 1e-6);
    EXPECT_NEAR (params[5]->getValue(), 1.0f, 1e-6);
    EXPECT_NEAR (params[9]->getValue(), 1.0f, 1e-6);

    // A factory and a user preset of one name: the kind follows the id.
    ASSERT_TRUE (choose (2002));
    // "Drum Smash" is 0.87 in the user file and 0.8 in the factory file, so the value shows which
    // of the two was recalled.
    EXPECT_NEAR (params[0]->getValue(), 0.87f, 1e-6);
    ASSERT_TRUE (choose (1003));
    EXPECT_NEAR (params[0]->getValue(), 0.8f, 1e-6);

    // Saved on UA_1176_1, recalled on the second unit of the model: by position.
    auto second = makePanel (f.processor, "UA_1176", "UA_1176_2", 2);
    juce::ComboBox other;
    UnitPresets::fillSelector (other, *second);
    other.setSelectedId (2001, juce::dontSendNotification);
    ASSERT_TRUE (UnitPresets::recallChosen (other, *second));
    EXPECT_NEAR (f.registry().getEquipParams ("UA_1176_2")[0]->getValue(), 0.12f, 1e-6);

    // Nothing chosen, or a name the kind does not hold: nothing happens.
    selector.setSelectedId (0, juce::dontSendNotification);
    EXPECT_FALSE (UnitPresets::recallChosen (selector, *panel));
    // The id lies between the factory ids from 1001 and the user ids from 2001, but no preset
    // stands behind it. The recall must report false rather than reach for another preset.
    selector.addItem ("Elsewhere", 1500);
    EXPECT_FALSE (choose (1500));
}

//==============================================================================
// Storing when the name field closes, and recalling and deleting the chosen preset, also among
// presets of one name and after the list changed behind the selector.
TEST (UnitPresetsTest, SaveWhenTheNameFieldClosesAndRecallOrDeleteTheChosenUserPreset)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameterRegistry().getEquipParams ("UA_1176_1");
    ASSERT_TRUE (PresetFolders::installStandInFactory());
    // The user's "Vocal Smooth" has a factory namesake and no entries, and the two presets called
    // "Mine" differ only in their value. The rows below use these to tell kind, position and
    // content apart.
    PresetFolders::writeUser (userFileWith ("UA_1176", presetXml ("Vocal Smooth", "") + presetXml ("Mine", "<PARAM id=\"0\" value=\"0.1\"/>")
                                                           + presetXml ("Mine", "<PARAM id=\"0\" value=\"0.2\"/>")));
    auto panel = makePanel (*processor, "UA_1176", "UA_1176_1");
    juce::ComboBox selector;
    UnitPresets::fillSelector (selector, *panel);
    juce::Label nameField;
    // Each user preset on disk as its name, and "@" and its first entry's value when it has one:
    // presets of one name are told apart by what they hold.
    auto userNames = [&] {
        // Reads the file and not the document in memory, so it shows what was really written. A
        // missing or unparsable file gives an empty list.
        juce::StringArray names;
        const auto xml = juce::parseXML (PresetFolders::userFile());
        if (xml != nullptr)
            for (auto* p : xml->getChildByName ("Equipment")->getChildByName ("Equip")->getChildIterator())
                names.add (p->getStringAttribute ("name")
                           + (p->getNumChildElements() > 0 ? "@" + p->getChildElement (0)->getStringAttribute ("value") : juce::String()));
        return names;
    };

    // The name field's editor closes: Return or a focus change left the typed text in the label,
    // Escape left it empty.
    struct Step
    {
        const char* name;
        const char* text;
        bool stored;
        juce::StringArray onDisk;
    };
    // The steps build on each other, so each list holds what the earlier steps stored. The 0.25 is
    // the value that setAll gives the unit before the name field closes. The last step stores
    // nothing and repeats the list before it.
    const Step steps[] = {
        { "a name", "Smooth Two", true, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25" } },
        { "blanks are a name", "  ", true, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" } },
        { "Escape or nothing typed", "", false, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        setAll (params, 0.25f);
        // A preset is chosen and the label shown first, so that the checks below prove
        // finishNaming clears the one and hides the other, even when nothing is stored.
        selector.setSelectedId (2002, juce::dontSendNotification);
        nameField.setVisible (true);
        nameField.setText (s.text, juce::dontSendNotification);
        EXPECT_EQ (UnitPresets::finishNaming (nameField, selector, *panel), s.stored);
        EXPECT_FALSE (nameField.isVisible());
        EXPECT_EQ (nameField.getText(), "");
        EXPECT_EQ (selector.getText(), "") << "nothing chosen: the selector shows <Presets>";
        EXPECT_EQ (userNames(), s.onDisk);
    }
    // The stored values are the unit's, entry by entry with the parameters' names.
    const auto xml = juce::parseXML (PresetFolders::userFile());
    // Index 3 is "Smooth Two", behind the three presets the file started with.
    const auto* saved = xml->getChildByName ("Equipment")->getChildByName ("Equip")->getChildElement (3);
    ASSERT_EQ (saved->getNumChildElements(), 12);
    EXPECT_EQ (saved->getChildElement (11)->getStringAttribute ("name"), "UA_1176_1: Meter Off");
    EXPECT_EQ (saved->getChildElement (11)->getIntAttribute ("id"), 11);
    // Compared without a tolerance: the text in the file has to read back as the same number the
    // parameter holds.
    EXPECT_EQ (saved->getChildElement (2)->getDoubleAttribute ("value"), (double) params[2]->getValue());
    // The test has not filled the selector since the first step, so the two new items are there
    // because finishNaming filled it again. The name made of two blanks is listed as it is.
    EXPECT_EQ (itemsOf (selector).joinIntoString ("|"),
               "1001:Vocal Smooth|1003:Drum Smash|1004:Vocal Smooth|-|2001:Vocal Smooth|2002:Mine|2003:Mine|2004:Smooth Two|2005:  ");

    // Each row acts on the selector as the previous row left it; `meddle` first changes the
    // presets behind it, as another panel, instance or process does.
    const auto userModel = [&] { return panel->getUserUnitPresets(); };
    // The document is shared, so a change is made under the store's lock. The returned function
    // looks up the model's element when it runs, not when the table is built, and keeps its own
    // copy of the change because the argument is gone by then.
    const auto meddle = [&] (std::function<void (juce::XmlElement&)> change) {
        return [&, change] {
            const juce::ScopedLock sl (panel->getPresetStore()->getLock());
            change (*userModel());
        };
    };
    // Puts a third "Mine" in front, which moves each later preset one place down. The parent takes
    // ownership of the new element, hence the release.
    const auto mineFirst = meddle ([] (juce::XmlElement& m) {
        m.prependChildElement (juce::parseXML (presetXml ("Mine", "<PARAM id=\"0\" value=\"0.3\"/>")).release());
    });
    // The second argument makes the removal delete the element as well, since nobody else would
    // own it.
    const auto firstGone = meddle ([] (juce::XmlElement& m) { m.removeChildElement (m.getChildElement (0), true); });
    struct Choice
    {
        const char* name;
        std::function<void()> meddle;
        bool recall; // else delete
        int chosen;
        bool done;
        float recalled; // Input's value after a recall
        juce::StringArray onDisk;
        const char* logged; // the line a changed list logs, or nullptr
    };
    // In the sixth row the selector still has 2002 for the "Mine" with 0.1, while the document now
    // has "Vocal Smooth" in second place and a "Mine" with 0.3 in first. Neither position nor name
    // leads to the right preset, but its content does. A recall does not refill the selector, so
    // the delete in the next row meets the same shift. The last row finds "Vocal Smooth" at 2001
    // without a log line, because even the failed delete before it refilled the list.
    const Choice choices[] = {
        { "recall the second of a name: its own values", {}, true, 2003, true, 0.2f, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" }, nullptr },
        { "recall the first of a name", {}, true, 2002, true, 0.1f, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" }, nullptr },
        { "delete a factory preset of a user preset's name: nothing", {}, false, 1001, false, 0.0f, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" }, nullptr },
        { "delete with nothing shown: nothing", {}, false, 0, false, 0.0f, { "Vocal Smooth", "Mine@0.1", "Mine@0.2", "Smooth Two@0.25", "  @0.25" }, nullptr },
        { "delete the second of a name: it goes, the first stays", {}, false, 2003, true, 0.0f, { "Vocal Smooth", "Mine@0.1", "Smooth Two@0.25", "  @0.25" }, nullptr },
        { "a preset of the same name put in front: the recall finds the chosen one by its content", mineFirst, true, 2002, true, 0.1f, { "Mine@0.3", "Vocal Smooth", "Mine@0.1", "Smooth Two@0.25", "  @0.25" }, PanelText::presetMoved },
        { "and so does the delete", {}, false, 2002, true, 0.0f, { "Mine@0.3", "Vocal Smooth", "Smooth Two@0.25", "  @0.25" }, PanelText::presetMoved },
        { "the chosen preset gone behind the selector: nothing, not the one now at its place", firstGone, false, 2001, false, 0.0f, { "Vocal Smooth", "Smooth Two@0.25", "  @0.25" }, PanelText::presetGone },
        { "the user's own", {}, false, 2001, true, 0.0f, { "Smooth Two@0.25", "  @0.25" }, nullptr },
    };
    LogCapture log;
    for (const auto& c : choices)
    {
        SCOPED_TRACE (c.name);
        log.clear();
        // 0.5 matches none of the recalled values, so a recall that did nothing would be noticed.
        setAll (params, 0.5f);
        if (c.meddle)
            c.meddle();
        // With the file gone, anything userNames finds afterwards was written during this row.
        PresetFolders::userFile().deleteFile();
        selector.setSelectedId (c.chosen, juce::dontSendNotification);
        if (c.recall)
        {
            EXPECT_EQ (UnitPresets::recallChosen (selector, *panel), c.done);
            EXPECT_FLOAT_EQ (params[0]->getValue(), c.recalled);
            // A recall does not write, so the test writes the document itself to make it readable
            // for the check below.
            panel->getPresetStore()->writeUserFile();
        }
        else
        {
            // A refused delete, such as the one on factory id 1001, still clears the selection and
            // writes the file. The result tells whether a preset was removed.
            EXPECT_EQ (UnitPresets::deleteShown (selector, *panel), c.done);
            EXPECT_EQ (selector.getSelectedId(), 0);
        }
        EXPECT_EQ (userNames(), c.onDisk) << "a delete writes the file in every case";
        EXPECT_EQ (c.logged != nullptr ? log.countStartingWith (c.logged) : 0, c.logged != nullptr ? 1 : 0);
        // For a row that expects no line the check above merely compares 0 with 0. This sum covers
        // such rows, and it also fails if the other of the two lines is logged as well.
        EXPECT_EQ (log.countStartingWith (PanelText::presetMoved) + log.countStartingWith (PanelText::presetGone), c.logged != nullptr ? 1 : 0);
    }
}

//==============================================================================
// The form of the written file, byte for byte, and a root that is not "Top" kept.
TEST (UnitPresetsTest, WrittenFileMatchesTheGoldenBytes)
{
    auto processor = makeProcessor();
    const auto& params = processor->getParameterRegistry().getEquipParams ("PU_EQP1A_1");
    // Must hold before the loop below, which reads one element of the eight-element array for each
    // parameter.
    ASSERT_EQ (params.size(), 8u);
    const float values[] = { 0.0f, 0.5f, 0.25f, 0.1f, 1.0f, 0.75f, 0.3f, 1.0f };
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (values[i]);

    // The document starts with another root tag, an attribute on the root and a rack section, so
    // the golden bytes also fix what a save has to leave in place.
    PresetFolders::writeUser ("<Presets kept=\"yes\"><RackPresets><Server name=\"Stand-in\"/></RackPresets><EQUIPMENT/></Presets>");
    auto panel = makePanel (*processor, "PU_EQP1A", "PU_EQP1A_1");
    // The ampersand and the quotes have to be escaped in an attribute, so this name brings the
    // writer's escaping into the golden bytes.
    ASSERT_TRUE (UnitPresets::saveNew (*panel, "Air & \"Lift\""));

    juce::MemoryBlock written, golden;
    ASSERT_TRUE (PresetFolders::userFile().loadFileAsData (written));
    ASSERT_TRUE (juce::File (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/panels/golden/unit-preset-saved.xml").loadFileAsData (golden));
    // A difference shows up here as readable text; the comparison of the raw blocks below is the
    // strict one.
    EXPECT_EQ (written.toString(), golden.toString());
    EXPECT_TRUE (written == golden);

    struct stat st {};
    ASSERT_EQ (::stat (PresetFolders::userFile().getFullPathName().toRawUTF8(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the permission bits. 0600 is read
    // and write for the owner and nothing for group and others.
    EXPECT_EQ (st.st_mode & 0777, 0600u) << "owner only";

    // A rack preset's unit entry in the same form.
    juce::XmlElement single (PanelText::presetSingle);
    panel->appendToRackPreset (&single);
    EXPECT_EQ (single.getStringAttribute ("name"), "PU_EQP1A_1");
    EXPECT_EQ (single.getIntAttribute ("id"), 1);
    // XmlElement keeps attributes in the order they were set and writes them that way, so the
    // order is part of the file's form.
    EXPECT_EQ (single.getAttributeName (0), "name");
    EXPECT_EQ (single.getAttributeName (1), "id");
    ASSERT_EQ (single.getNumChildElements(), 8);
    EXPECT_EQ (single.getChildElement (5)->getDoubleAttribute ("value"), (double) params[5]->getValue());
}

//==============================================================================
// A user file that does not parse is kept aside; the factory file is never made; a write that
// fails leaves the old file whole; writers of the one document never drop each other's presets.
TEST (UnitPresetsTest, FileFaultsLoseNoPresets)
{
    auto processor = makeProcessor();
    // One log serves all the blocks. The lines counted in them contain the file's full path, which
    // ties each to its own folder.
    LogCapture log;

    {
        SCOPED_TRACE ("a user file that does not parse");
        PresetFolders folders ("corrupt");
        // The text breaks off before its closing tags, so parsing fails although it starts out
        // like a proper user file.
        const juce::String corrupt ("<Top><Equipment><Equip name=\"UA_1176\"><Preset name=\"Only copy\">");
        PresetFolders::writeUser (corrupt);
        // Takes the first kept-aside name in advance. The unreadable file must then move to the
        // name ending in 2 and leave the earlier copy as it was.
        PresetFolders::write (PresetStore::keptAsideFile (PresetFolders::userFile()), "an earlier one");
        auto store = PresetStore::getDefault();
        store->prepareUserFile();

        const auto kept = PresetFolders::userFile().getSiblingFile ("presets-unreadable2.xml");
        EXPECT_EQ (kept.loadFileAsString(), corrupt);
        EXPECT_EQ (PresetFolders::userFile().getSiblingFile ("presets-unreadable.xml").loadFileAsString(), "an earlier one");
        EXPECT_EQ (log.count (juce::String (" ") + PanelText::presetsUnreadableKept + kept.getFullPathName()), 1);
        const auto fresh = juce::parseXML (PresetFolders::userFile());
        ASSERT_NE (fresh, nullptr);
        EXPECT_EQ (fresh->getTagName(), "Top");
        EXPECT_NE (fresh->getChildByName ("Equipment"), nullptr);
        EXPECT_FALSE (PresetFolders::factoryFile().exists()) << "the factory file is never made";

        auto panel = makePanel (*processor, "UA_1176", "UA_1176_1");
        // A save after the replacement goes into the new file and must not touch the copy that was
        // kept.
        EXPECT_TRUE (UnitPresets::saveNew (*panel, "New"));
        EXPECT_EQ (kept.loadFileAsString(), corrupt);
    }
    {
        SCOPED_TRACE ("a write that fails");
        PresetFolders folders ("write fails");
        const auto before = userFileWith ("UA_1176", "<Preset name=\"Old\"/>");
        PresetFolders::writeUser (before);
        auto panel = makePanel (*processor, "UA_1176", "UA_1176_1");
        const auto folder = PresetFolders::userFile().getParentDirectory();
        {
            // The inner scope ends the read-only state before the file and its folder are examined
            // below.
            ReadOnlyFolder readOnly (folder);
            ASSERT_TRUE (readOnly.ok());
            // True means that the preset was added to the document in memory. The failed write is
            // reported through the log and not through this result.
            EXPECT_TRUE (UnitPresets::saveNew (*panel, "Unwritten"));
        }
        EXPECT_EQ (log.count (juce::String (" ") + PanelText::presetsWriteFailed + PresetFolders::userFile().getFullPathName()), 1);
        juce::ComboBox selector;
        UnitPresets::fillSelector (selector, *panel);
        EXPECT_EQ (itemsOf (selector), (juce::StringArray { "2001:Old", "2002:Unwritten" })) << "kept in memory";
        EXPECT_EQ (PresetFolders::userFile().loadFileAsString(), before) << "the old file is whole";
        // The one entry is the user file itself, so a temporary file left over from the failed
        // write would make this fail.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1) << "nothing left behind";
    }
    {
        SCOPED_TRACE ("two panels and a rack preset, in either order");
        PresetFolders folders ("writers");
        PresetFolders::writeUser ("<Top><Equipment/></Top>");
        auto compressor = makePanel (*processor, "UA_1176", "UA_1176_1");
        auto equaliser = makePanel (*processor, "PU_EQP1A", "PU_EQP1A_1", 2);
        auto store = compressor->getPresetStore();
        // Stands in for a rack preset being stored by other code: it changes the shared document
        // in memory under the lock, which is released again before the separate call writes the
        // file.
        auto rackPreset = [&] {
            const juce::ScopedLock sl (store->getLock());
            store->getRoot (PresetStore::user)->createNewChildElement ("RackPresets");
        };
        auto onDisk = [] {
            const auto text = PresetFolders::userFile().loadFileAsString();
            // The quotes belong to the search text, so a name matches as a complete attribute
            // value. An empty string marks something that is not in the file.
            return juce::StringArray { text.contains ("\"C1\"") ? "C1" : "", text.contains ("\"E1\"") ? "E1" : "",
                                       text.contains ("\"C2\"") ? "C2" : "", text.contains ("RackPresets") ? "rack" : "" };
        };
        ASSERT_TRUE (UnitPresets::saveNew (*compressor, "C1"));
        ASSERT_TRUE (UnitPresets::saveNew (*equaliser, "E1"));
        // The second save came from another panel and another model, yet C1 is still there: both
        // panels write the one document and not a copy of their own.
        EXPECT_EQ (onDisk(), (juce::StringArray { "C1", "E1", "", "" }));
        rackPreset();
        store->writeUserFile();
        ASSERT_TRUE (UnitPresets::saveNew (*compressor, "C2"));
        EXPECT_EQ (onDisk(), (juce::StringArray { "C1", "E1", "C2", "rack" }));
        juce::ComboBox selector;
        selector.setSelectedId (0);
        UnitPresets::fillSelector (selector, *equaliser);
        // Ids count per model, so 2001 is E1 here although C1 has the same id in the compressor's
        // selector. The delete must take E1 and leave the other model and the rack section alone.
        selector.setSelectedId (2001, juce::dontSendNotification);
        EXPECT_TRUE (UnitPresets::deleteShown (selector, *equaliser));
        EXPECT_EQ (onDisk(), (juce::StringArray { "C1", "", "C2", "rack" }));
    }
}
