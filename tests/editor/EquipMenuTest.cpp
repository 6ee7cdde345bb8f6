// The equipment menu and its items, built from unit and chain records made here (statuses as the
// server's status replies leave them) and from the stand-in server's menu fixture over a real
// connection: the statuses, the submenus and their ids, the dual-mono pairs of the factory file,
// the chains by their own ids, the preset submenus, and the items' own drawing.
#include <gtest/gtest.h>

#include "ClientAudioMsgs.h"
#include "editor/EquipMenu.h"
#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/ProcessorServer.h"
#include "helpers/ScriptedRunners.h"

#include <optional>

using namespace tessivar::test;

namespace
{
/** Storage for the three id tables a window keeps. */
struct MenuTables
{
    // EquipMenu::append fills these through the Tables value made below, and the tests read them
    // here afterwards, so this object must outlive the call. The braces in the conversion follow
    // the order of Tables' members; swapping two of the same type would compile and mix the tables
    // up.
    EquipMenu::IdTable dualMono, factory, user;
    operator EquipMenu::Tables() { return { dualMono, factory, user }; }
};

// Text colours the status label is expected to carry: green for free, reserved and in-rack units,
// orange for a model the plug-in doesn't know, white for prices and unavailable units.
const juce::Colour white (0xffffffff), lightGreen (0xff90ee90), orange (0xffe56728);

/** A unit record as the status replies leave it. */
std::shared_ptr<Equip> makeUnit (int id, const juce::String& model, const juce::String& category, int state, int inUse,
                                 double minPerCredit, bool available = true, const juce::String& longName = {})
{
    // The available flag is fixed at creation, while state, use and rate arrive through the status
    // message, so a case can clear the flag on a unit whose status says it is free.
    auto u = Equip::create (id, model, model + "_1", 0, 2, available);
    u->category = category;
    // Without a long name the unit is called by model and id, such as "UA_1176 5". Cases that
    // depend on the " (#" suffix pass a name of their own.
    u->longName = longName.isNotEmpty() ? longName : model + " " + juce::String (id);
    ClientAudio::equip_status s;
    s.set_equip_id (id);
    // The casts let a case pass plain numbers, including a use of 7 that matches none of the known
    // uses.
    s.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (state));
    s.set_in_use (static_cast<ClientAudio::equip_status::equip_use_e> (inUse));
    // Minutes per credit, so the hourly price is 60 divided by it: 40 is shown as 1.50 cr/hr and
    // 20 counts as 3.00. A rate of 0 is shown as 0.00 cr/hr.
    s.set_min_per_credit (minPerCredit);
    u->applyStatus (s);
    return u;
}

// State 5 with use 0 is the pair of values the menu shows as free. The rate has no effect on that
// text, so callers can leave it at 0.
std::shared_ptr<Equip> free5 (int id, double rate = 0) { return makeUnit (id, "UA_1176", "compressor", 5, 0, rate); }

// What a status label should show. An empty colour means the item must leave the label's own text
// colour unset, which is a different check from expecting some default colour.
struct Expected
{
    juce::String text;
    std::optional<juce::Colour> colour;
    bool choosable;
};

// Checks the label and both flags of an item: isChoosable and the component's enabled state must
// agree, or an item could look available and refuse the click, or the reverse.
void expectStatus (const MenuItem& item, const Expected& e)
{
    EXPECT_EQ (item.getStatusLabel().getText(), e.text);
    EXPECT_EQ (item.isChoosable(), e.choosable);
    EXPECT_EQ (item.isEnabled(), e.choosable);
    // findColour falls back to the look-and-feel when the label has no colour of its own, so the
    // case without a colour has to ask isColourSpecified instead.
    if (e.colour.has_value())
        EXPECT_EQ (item.getStatusLabel().findColour (juce::Label::textColourId), *e.colour);
    else
        EXPECT_FALSE (item.getStatusLabel().isColourSpecified (juce::Label::textColourId));
}

// Searches one level and returns the first match, or null. The pointer refers into the given
// vector, which must stay alive and unchanged while the result is used.
const RecordedMenuItem* findItem (const std::vector<RecordedMenuItem>& items, const juce::String& text)
{
    for (const auto& i : items)
        if (i.text == text)
            return &i;
    return nullptr;
}

std::vector<juce::String> titles (const std::vector<RecordedMenuItem>& items)
{
    std::vector<juce::String> t;
    for (const auto& i : items)
        t.push_back (i.text);
    return t;
}

// Ids in menu order. A null submenu gives an empty list, so a submenu missing from the menu fails
// the comparison with its expected ids instead of crashing the test.
std::vector<int> ids (const RecordedMenuItem* sub)
{
    std::vector<int> v;
    if (sub != nullptr)
        for (const auto& i : sub->subMenu)
            v.push_back (i.id);
    return v;
}

// Null when the entry has no custom component or one of another type, as a plain text entry such
// as "Add/Remove..." may have.
const MenuItem* itemOf (const RecordedMenuItem& r) { return dynamic_cast<const MenuItem*> (r.custom.get()); }

// Accepts the null that findItem returns for a missing submenu and passes it on as null; callers
// that dereference the result directly rely on the id being there.
const RecordedMenuItem* byId (const RecordedMenuItem* sub, int id)
{
    if (sub != nullptr)
        for (const auto& i : sub->subMenu)
            if (i.id == id)
                return &i;
    return nullptr;
}

// Gives null for text that isn't well-formed XML. The caller owns the document, and element
// pointers taken from it die with it.
std::unique_ptr<juce::XmlElement> parse (const char* text) { return juce::parseXML (juce::String (text)); }
} // namespace

TEST (EquipMenuTest, UnitStatusRows)
{
    // Declared before any component so that it is destroyed after them; JUCE components need its
    // message manager for their whole life.
    juce::ScopedJuceInitialiser_GUI gui;
    struct Case
    {
        const char* name;
        std::shared_ptr<Equip> unit;
        Expected expected;
    };
    // The rows vary a free unit at rate 40 one step at a time. Keeping the rate at 40 where
    // another text is expected shows that the price gives way to it: a free unit must read as
    // free, not 1.50 cr/hr. The price appears with state 6 and use 0. An unknown use leaves the
    // text empty but the item choosable, and a null unit reads as unavailable.
    const Case cases[] = {
        { "unknown model", makeUnit (1, "ZZ_PROTO", "compressor", 5, 0, 40), { MenuTexts::updatePlugin, orange, false } },
        { "available flag clear", makeUnit (2, "UA_1176", "compressor", 5, 0, 40, false), { MenuTexts::unavailable, white, false } },
        { "in this rack", makeUnit (3, "UA_1176", "compressor", 5, 2, 40), { MenuTexts::inRack, lightGreen, false } },
        { "in use elsewhere", makeUnit (4, "UA_1176", "compressor", 5, 1, 40), { MenuTexts::unavailable, white, false } },
        { "free", makeUnit (5, "UA_1176", "compressor", 5, 0, 40), { MenuTexts::free, lightGreen, true } },
        { "reserved", makeUnit (6, "UA_1176", "compressor", 4, 0, 40), { MenuTexts::reserved, lightGreen, true } },
        { "rate 40 before any state", makeUnit (7, "UA_1176", "compressor", 6, 0, 40), { "1.50 cr/hr", white, true } },
        { "rate 0 before any state", makeUnit (8, "UA_1176", "compressor", 6, 0, 0), { "0.00 cr/hr", white, true } },
        { "a use value outside the known ones", makeUnit (9, "UA_1176", "compressor", 5, 7, 40), { "", std::nullopt, true } },
        { "a unit that is not there", nullptr, { MenuTexts::unavailable, white, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuItem item ("UA 1176LN", c.unit);
        expectStatus (item, c.expected);
        EXPECT_EQ (item.getNameLabel().getText(), "UA 1176LN");
    }
}

TEST (EquipMenuTest, GroupStatusRows)
{
    juce::ScopedJuceInitialiser_GUI gui;
    using Units = std::vector<std::shared_ptr<Equip>>;
    struct Case
    {
        const char* name;
        Units units;
        Expected expected;
    };
    // A group isn't judged like a single unit. Two units already in this rack are choosable and
    // show a price, 60/40 + 0 = 1.50, where one such unit alone is refused. With one in this rack
    // and one elsewhere the prices still add up, 60/40 + 60/20 = 4.50, yet one elsewhere beside a
    // free one makes the group unavailable. An unknown model, a cleared flag or a null member
    // refuses the whole group, and an empty group stays choosable with no text.
    const Case cases[] = {
        { "no units", {}, { "", std::nullopt, true } },
        { "both free", { free5 (1), free5 (2) }, { MenuTexts::free, lightGreen, true } },
        { "one reserved, one before any state",
          { makeUnit (1, "UA_1176", "c", 4, 0, 0), makeUnit (2, "UA_1176", "c", 6, 0, 40) },
          { MenuTexts::reserved, lightGreen, true } },
        { "both before any state: summed price",
          { makeUnit (1, "UA_1176", "c", 6, 0, 40), makeUnit (2, "UA_1176", "c", 6, 0, 20) },
          { "4.50 cr/hr", white, true } },
        { "all in this rack", { makeUnit (1, "UA_1176", "c", 5, 2, 40), makeUnit (2, "UA_1176", "c", 5, 2, 0) }, { "1.50 cr/hr", white, true } },
        { "one in this rack, one elsewhere",
          { makeUnit (1, "UA_1176", "c", 5, 2, 40), makeUnit (2, "UA_1176", "c", 5, 1, 20) },
          { "4.50 cr/hr", white, true } },
        { "one elsewhere, one free", { makeUnit (1, "UA_1176", "c", 5, 1, 40), free5 (2) }, { MenuTexts::unavailable, white, false } },
        { "one of an unknown model", { free5 (1), makeUnit (2, "ZZ_PROTO", "c", 5, 0, 0) }, { MenuTexts::updatePlugin, orange, false } },
        { "one with the available flag clear", { free5 (1), makeUnit (2, "UA_1176", "c", 5, 0, 0, false) }, { MenuTexts::unavailable, white, false } },
        { "one that is not there", { free5 (1), nullptr }, { MenuTexts::unavailable, white, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MenuItem item ("Pair", c.units);
        expectStatus (item, c.expected);
    }
}

TEST (EquipMenuTest, SubmenusIdsAndTables)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EquipMenu::Sources sources;
    sources.serverName = "Studio A";
    // Stored out of id order, so ascending menu ids cannot come from the order of insertion. Unit
    // 19000 is the edge case: 1000 + 19000 would be 20000, the id of chain 0, so it must not
    // appear among the compressors. Unit 9, whose category is "chain", gets no entry either,
    // neither among the chains nor in a further submenu.
    for (auto u : { makeUnit (3, "UA_1176", "compressor limiter", 5, 0, 0, true, "UA 1176LN (#2)"),
                    makeUnit (4, "UA_LA2A", "Compressor", 5, 0, 0),
                    makeUnit (5, "NEVE_1057", "multi_function equalizer", 5, 0, 0),
                    makeUnit (7, "BRIC_M7", "reverb", 5, 0, 0),
                    makeUnit (2, "UA_1176", "compressor", 5, 0, 0, true, "UA 1176LN (#1)"),
                    makeUnit (9, "LYNX_LOOP", "chain", 5, 0, 0),
                    makeUnit (19000, "UA_1176", "compressor", 5, 0, 0) })
        sources.equipment[u->id] = u;
    // Taken once the equipment is complete, since the chains below are created against it. Unit 77
    // is missing from it.
    auto snapshot = Chain::snapshot (sources.equipment);
    // The keys have gaps on purpose: chain 3 is second in the map but must get 20000 + 3 = 20003,
    // not 20001. Its second row names 200, which is no unit here, and it must stay choosable all
    // the same.
    sources.chains[0] = Chain::create (0, "Zero", "chain", { { 2, 2 } }, snapshot);
    sources.chains[3] = Chain::create (3, "After the gap", "chain", { { 3, 3 }, { 5, 200 } }, snapshot);
    sources.chains[5] = Chain::create (5, "Missing head", "chain", { { 77, 77 } }, snapshot);
    sources.chains[6] = Chain::create (6, "No rows", "chain", {}, snapshot);

    // Studio B comes first with the pair 2, 3, so taking the first server found would show up as
    // the wrong order of ids. The matching element has the tag X, which shows that the name
    // attribute decides. The last P has no ids at all.
    auto factory = parse (R"(<Top><Equipment/><Server name="Studio B"><DualMono><P left="2" right="3"/></DualMono></Server>
                             <X name="Studio A"><dualmono><P left="3" right="2"/><P left="2" right="77"/><P/></dualmono></X></Top>)");
    // Starts without any server element, so the first append has to create one in it.
    auto userDoc = parse ("<Top><Equipment/></Top>");
    // Sources holds plain pointers, and the tables later refer to elements inside these documents,
    // so both documents must outlive the tables' use.
    sources.factoryRoot = factory.get();
    sources.userRoot = userDoc.get();

    juce::PopupMenu menu;
    // An entry that is there beforehand must stay first, with the submenus appended after it.
    menu.addItem (1, MenuTexts::clearAll);
    MenuTables tables;
    EquipMenu::append (menu, sources, tables);
    const auto items = recordMenuItems (menu);

    // The order of the submenus is fixed, whatever the order of the units. A category without
    // units gets no submenu, which is why "other" is absent here.
    EXPECT_EQ (titles (items), (std::vector<juce::String> { MenuTexts::clearAll, MenuTexts::compressors, MenuTexts::limiters,
                                                            MenuTexts::equalizers, MenuTexts::multiFunction, MenuTexts::dualMono,
                                                            MenuTexts::reverbs, MenuTexts::chains, MenuTexts::presets }));
    for (const auto& i : items)
        EXPECT_TRUE (i.enabled) << i.text;

    // "compressor limiter" under both with one id; the capital C under none; ids ascending.
    EXPECT_EQ (ids (findItem (items, MenuTexts::compressors)), (std::vector<int> { 1002, 1003 }));
    EXPECT_EQ (ids (findItem (items, MenuTexts::limiters)), (std::vector<int> { 1003 }));
    EXPECT_EQ (ids (findItem (items, MenuTexts::multiFunction)), (std::vector<int> { 1005 }));
    EXPECT_EQ (ids (findItem (items, MenuTexts::equalizers)), (std::vector<int> { 1005 }));
    EXPECT_EQ (ids (findItem (items, MenuTexts::reverbs)), (std::vector<int> { 1007 }));
    EXPECT_EQ (byId (findItem (items, MenuTexts::limiters), 1003)->text, "UA 1176LN (#2)");

    // Chains by their own ids; a missing first unit or no rows at all: not choosable.
    const auto* chains = findItem (items, MenuTexts::chains);
    // Each id is 20000 plus the chain's key, so a chosen id leads back to the chain without a
    // table.
    EXPECT_EQ (ids (chains), (std::vector<int> { 20000, 20003, 20005, 20006 }));
    EXPECT_EQ (byId (chains, 20003)->text, "After the gap");
    EXPECT_TRUE (byId (chains, 20003)->enabled);
    EXPECT_FALSE (byId (chains, 20005)->enabled);
    EXPECT_EQ (itemOf (*byId (chains, 20005))->getStatusLabel().getText(), MenuTexts::unavailable);
    EXPECT_FALSE (byId (chains, 20006)->enabled);

    // The server's pairs only (its element matched by name, "DualMono" in any case), named
    // without " (#"; a pair naming a missing unit is shown but cannot be chosen.
    const auto* pairs = findItem (items, MenuTexts::dualMono);
    EXPECT_EQ (ids (pairs), (std::vector<int> { 32000, 32001, 32002 }));
    EXPECT_EQ (itemOf (*byId (pairs, 32000))->getNameLabel().getText(), "UA 1176LN");
    EXPECT_TRUE (byId (pairs, 32000)->enabled);
    EXPECT_FALSE (byId (pairs, 32001)->enabled);
    EXPECT_FALSE (byId (pairs, 32002)->enabled);
    ASSERT_EQ (tables.dualMono.size(), 3u);
    // The ids keep the file's left and right, 3 then 2, and aren't sorted.
    EXPECT_EQ (EquipMenu::pairIds (*tables.dualMono.at (32000)), std::make_optional (std::make_pair (3, 2)));
    // A missing attribute reads as 0. No unit has id 0 here, so this pair is listed but disabled.
    EXPECT_EQ (EquipMenu::pairIds (*tables.dualMono.at (32002)), std::make_optional (std::make_pair (0, 0)));

    // Presets: an empty Factory, a User with "Add/Remove..." on the server's new elements.
    const auto* presets = findItem (items, MenuTexts::presets);
    ASSERT_NE (presets, nullptr);
    ASSERT_EQ (titles (presets->subMenu), (std::vector<juce::String> { MenuTexts::factory, MenuTexts::user }));
    EXPECT_TRUE (presets->subMenu[0].subMenu.empty());
    ASSERT_EQ (presets->subMenu[1].subMenu.size(), 1u);
    EXPECT_EQ (presets->subMenu[1].subMenu[0].text, MenuTexts::addRemove);
    EXPECT_EQ (presets->subMenu[1].subMenu[0].id, 31000);
    auto* server = EquipMenu::findServer (userDoc.get(), "Studio A");
    ASSERT_NE (server, nullptr);
    EXPECT_EQ (server->getTagName(), "Server");
    // Compares addresses: the table must refer to the element inside the user document itself, not
    // to a copy of it.
    EXPECT_EQ (tables.user.at (31000), server->getChildByName ("RackPresets"));

    // Built again: the same ids, nothing added twice to the user document.
    juce::PopupMenu again;
    // Uses the same tables again: the pairs must take keys 32000 to 32002 once more, giving 3
    // entries and not 6. The document keeps its two children, Equipment and the server added by
    // the first call.
    EquipMenu::append (again, sources, tables);
    EXPECT_EQ (userDoc->getNumChildElements(), 2);
    EXPECT_EQ (server->getNumChildElements(), 1);
    EXPECT_EQ (tables.dualMono.size(), 3u);
}

TEST (EquipMenuTest, NoPairsListAndNoDocuments)
{
    juce::ScopedJuceInitialiser_GUI gui;
    EquipMenu::Sources sources;
    sources.serverName = "Studio A";
    // The pair in the file names this unit on both sides, so a looser match of the server's name
    // would produce a dual-mono submenu and fail the title check.
    sources.equipment[2] = free5 (2);
    auto factory = parse (R"(<Top><Server name="studio a"><DualMono><P left="2" right="2"/></DualMono></Server></Top>)");
    sources.factoryRoot = factory.get(); // the name differs in case: not this server's

    // Both passes expect the same menu: Presets is listed even without any preset document, and
    // the dual-mono submenu is left out when there are no pairs.
    for (bool withFactory : { true, false })
    {
        SCOPED_TRACE (withFactory ? "a factory file for another name" : "no preset documents");
        sources.factoryRoot = withFactory ? factory.get() : nullptr;
        juce::PopupMenu menu;
        MenuTables tables;
        EquipMenu::append (menu, sources, tables);
        const auto items = recordMenuItems (menu);
        EXPECT_EQ (titles (items), (std::vector<juce::String> { MenuTexts::compressors, MenuTexts::presets }));
        EXPECT_TRUE (tables.dualMono.empty());
    }
}

// A pair's ids come from a file: one too large for an int is refused with a log line, never
// wrapped onto a unit's id, and its pair is left out of the menu.
TEST (EquipMenuTest, PairIdsOutOfRangeAreRefused)
{
    struct Case
    {
        const char* pair;
        std::optional<std::pair<int, int>> ids;
    };
    // The large values are chosen for what they would become in 32 bits: 4294967298 is 2^32 + 2
    // and would wrap to unit 2, and 4294967296 would wrap to 0. 2147483648 and -2147483649 lie one
    // step outside the range of an int. Surrounding spaces are accepted, trailing letters are not,
    // and -7 passes because this step judges the number and not whether such a unit exists.
    const Case cases[] = {
        { R"(<P left="2" right="3"/>)", std::make_pair (2, 3) },
        { R"(<P left=" 2 " right="-7"/>)", std::make_pair (2, -7) },
        { R"(<P right="3"/>)", std::make_pair (0, 3) },
        { R"(<P left="4294967298" right="3"/>)", std::nullopt },
        { R"(<P left="2" right="4294967296"/>)", std::nullopt },
        { R"(<P left="2147483648" right="2"/>)", std::nullopt },
        { R"(<P left="-2147483649" right="2"/>)", std::nullopt },
        { R"(<P left="2x" right="3"/>)", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pair);
        // A new capture per case, so the count below starts from zero each time.
        LogCapture log;
        const auto pair = parse (c.pair);
        ASSERT_NE (pair, nullptr);
        EXPECT_EQ (EquipMenu::pairIds (*pair), c.ids);
        EXPECT_EQ (log.countStartingWith (MenuTexts::pairIdRefused), c.ids.has_value() ? 0 : 1);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    EquipMenu::Sources sources;
    sources.serverName = "Studio A";
    sources.equipment[2] = free5 (2);
    // Wrapped to 32 bits, the first pair would read 2, 2 just like the second, so the size of the
    // table is what tells a refused pair from a wrapped one. A pair with a missing unit would
    // still take an entry; a refused one takes none.
    auto factory = parse (R"(<Top><Server name="Studio A"><DualMono><P left="4294967298" right="4294967298"/>)"
                          R"(<P left="2" right="2"/></DualMono></Server></Top>)");
    sources.factoryRoot = factory.get();
    juce::PopupMenu menu;
    MenuTables tables;
    EquipMenu::append (menu, sources, tables);
    ASSERT_EQ (tables.dualMono.size(), 1u);
    EXPECT_EQ (EquipMenu::pairIds (*tables.dualMono.begin()->second), std::make_optional (std::make_pair (2, 2)));
}

TEST (EquipMenuTest, IdRanges)
{
    // Both ends of the bounded ranges. Units start at 1000 + id, so the highest id with room is
    // 18999; dual-mono pairs come last and still match at 40000.
    const std::pair<int, EquipMenu::Kind> cases[] = {
        { 0, EquipMenu::Kind::none },          { 999, EquipMenu::Kind::none },
        { 1000, EquipMenu::Kind::unit },       { 19999, EquipMenu::Kind::unit },
        { 20000, EquipMenu::Kind::chain },     { 29999, EquipMenu::Kind::chain },
        { 30000, EquipMenu::Kind::factoryPreset }, { 30999, EquipMenu::Kind::factoryPreset },
        { 31000, EquipMenu::Kind::userPreset }, { 31999, EquipMenu::Kind::userPreset },
        { 32000, EquipMenu::Kind::dualMono },  { 40000, EquipMenu::Kind::dualMono },
    };
    for (const auto& [id, kind] : cases)
        EXPECT_EQ (EquipMenu::kindOf (id), kind) << id;
}

/** The stand-in's menu fixture over a real connection, with unit 11 in this client's rack and
    the installed stand-in factory file's pairs. */
TEST (EquipMenuTest, FixtureServerStatuses)
{
    ProcessorServer f ({ "--units", std::string (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/equipment-menu.txt",
                         "--status-ms", "100" });
    ASSERT_TRUE (f.connect());
    // Unit 15 takes both places of a single row; sendConfig then tells the server about it.
    f.putInRack ({ { 15, 15 } });
    f.session().sendConfig();
    // The use changes when a later status reply arrives, not when the configuration is sent.
    // Without this wait the menu could be built while unit 15 still counts as free, and row 1015
    // would fail at random.
    ASSERT_TRUE (waitUntil ([&] { return f.unit (15) != nullptr && f.unit (15)->getStatus().inUse == Equip::useInRack; }, 5000));

    auto factory = juce::parseXML (juce::File (juce::String (TESSIVAR_SOURCE_DIR) + "/tools/artwork/presets.xml"));
    ASSERT_NE (factory, nullptr);
    EquipMenu::Sources sources;
    // Read after the wait, so that the menu sees the statuses the rows below expect.
    sources.equipment = f.session().getEquipList();
    sources.chains = f.session().getChainList();
    sources.serverName = f.session().getServerName();
    sources.factoryRoot = factory.get();
    juce::PopupMenu menu;
    MenuTables tables;
    EquipMenu::append (menu, sources, tables);
    const auto items = recordMenuItems (menu);

    EXPECT_EQ (titles (items), (std::vector<juce::String> { MenuTexts::compressors, MenuTexts::limiters, MenuTexts::equalizers,
                                                            MenuTexts::multiFunction, MenuTexts::dualMono, MenuTexts::reverbs,
                                                            MenuTexts::other, MenuTexts::chains, MenuTexts::presets }));
    struct Row
    {
        const char* submenu;
        int id;
        Expected expected;
    };
    // Unit ids are offset by 1000, so 1015 is the unit put in the rack above. On its own it is
    // refused, while the pair 32000 with a unit in this rack stays choosable and shows the summed
    // price. Unit 11 is listed twice because it must appear under both of its categories with the
    // same status.
    const Row rows[] = {
        { MenuTexts::compressors, 1011, { "1.50 cr/hr", white, true } },
        { MenuTexts::limiters, 1011, { "1.50 cr/hr", white, true } },
        { MenuTexts::compressors, 1017, { MenuTexts::unavailable, white, false } },
        { MenuTexts::compressors, 1018, { MenuTexts::unavailable, white, false } },
        { MenuTexts::equalizers, 1012, { MenuTexts::free, lightGreen, true } },
        { MenuTexts::equalizers, 1014, { MenuTexts::reserved, lightGreen, true } },
        { MenuTexts::equalizers, 1015, { MenuTexts::inRack, lightGreen, false } },
        { MenuTexts::reverbs, 1016, { "0.00 cr/hr", white, true } },
        { MenuTexts::other, 1019, { MenuTexts::updatePlugin, orange, false } },
        { MenuTexts::dualMono, 32000, { "0.00 cr/hr", white, true } },   // one free, one in this rack
        { MenuTexts::dualMono, 32001, { MenuTexts::unavailable, white, false } },
        { MenuTexts::chains, 20000, { "1.50 cr/hr", white, true } },
        { MenuTexts::chains, 20004, { MenuTexts::unavailable, white, false } },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.submenu) + " " + juce::String (r.id));
        const auto* item = byId (findItem (items, r.submenu), r.id);
        ASSERT_NE (item, nullptr);
        // The popup entry and its component carry separate flags. JUCE decides by the entry's flag
        // whether it can be picked, and the component's decides how it looks, so both are checked.
        EXPECT_EQ (item->enabled, r.expected.choosable);
        ASSERT_NE (itemOf (*item), nullptr);
        expectStatus (*itemOf (*item), r.expected);
    }
    EXPECT_EQ (ids (findItem (items, MenuTexts::compressors)), (std::vector<int> { 1011, 1017, 1018 })); // not 1013 ("Compressor")
    // Chains 0, 1 and 4: the gap in the server's numbering must survive into the menu ids.
    EXPECT_EQ (ids (findItem (items, MenuTexts::chains)), (std::vector<int> { 20000, 20001, 20004 }));
    EXPECT_EQ (itemOf (*byId (findItem (items, MenuTexts::dualMono), 32000))->getNameLabel().getText(), "Pultec EQP-1A");
    f.disconnect();
}

TEST (EquipMenuTest, ItemGeometryAndDrawing)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The first row is choosable and the last is not; both are highlighted below so the drawing
    // can be compared.
    const std::pair<const char*, std::shared_ptr<Equip>> rows[] = {
        { "UA 1176LN (highlighted)", makeUnit (1, "UA_1176", "c", 6, 0, 40) },
        { "Pultec EQP-1A", makeUnit (2, "PU_EQP1A", "c", 5, 0, 0) },
        { "Neve 1057", makeUnit (3, "NEVE_1057", "c", 4, 0, 0) },
        { "Teletronix LA-2A", makeUnit (4, "UA_LA2A", "c", 5, 2, 0) },
        { "SSL G Bus Compressor", makeUnit (5, "SSL_GCOMP", "c", 5, 1, 0) },
        { "Prototype unit", makeUnit (6, "ZZ_PROTO", "c", 5, 0, 0) },
        { "Disabled (highlighted)", makeUnit (7, "TT_CL1B", "c", 5, 0, 0, false) },
    };
    juce::Component column;
    column.setSize (MenuItem::width, MenuItem::height * (int) std::size (rows));
    // The column doesn't own its children. Declared after it, these items are destroyed first and
    // take themselves out of their parent.
    std::vector<std::unique_ptr<MenuItem>> made;
    for (const auto& [name, unit] : rows)
    {
        auto item = std::make_unique<MenuItem> (name, unit);
        int w = 0, h = 0;
        item->getIdealSize (w, h);
        // The number of items made so far is the row index, as this one is pushed afterwards: the
        // third item gets y = 18 * 2 = 36.
        item->setBounds (0, MenuItem::height * (int) made.size(), w, h);
        column.addAndMakeVisible (*item);
        made.push_back (std::move (item));
    }
    made.front()->setHighlighted (true);
    made.back()->setHighlighted (true);

    const auto& first = *made.front();
    EXPECT_EQ (first.getWidth(), 300);
    EXPECT_EQ (first.getHeight(), 18);
    // The name ends at x = 200 and the status starts at 220, leaving a gap of 20 pixels that the
    // pixel checks below rely on.
    EXPECT_EQ (first.getNameLabel().getBounds(), juce::Rectangle<int> (0, 0, 200, 18));
    EXPECT_EQ (first.getStatusLabel().getBounds(), juce::Rectangle<int> (220, 0, 80, 18));
    for (const auto* label : { &first.getNameLabel(), &first.getStatusLabel() })
    {
        // Both start as true, so the call has to clear them for the check to pass. A label that
        // took clicks would keep them from the menu item underneath.
        bool self = true, children = true;
        label->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
    }

    juce::Image image (juce::Image::ARGB, column.getWidth(), column.getHeight(), true);
    {
        juce::Graphics g (image);
        // Stands in for the menu's background: where an item paints none of its own, this colour
        // must remain visible.
        g.fillAll (juce::Colour (0xff222222));
        column.paintEntireComponent (g, true);
    }
    // Black behind the highlighted, choosable item; the menu's background behind the others,
    // the highlighted disabled one included.
    EXPECT_EQ (image.getPixelAt (210, 9), juce::Colour (0xff000000));
    // x = 210 lies in the gap between the labels, so no text can cover the sampled pixel, and 9 is
    // half the row height. Row 1 is sampled at y = 27 and row 6, the last, at 18 * 6 + 9 = 117.
    EXPECT_EQ (image.getPixelAt (210, 18 + 9), juce::Colour (0xff222222));
    EXPECT_EQ (image.getPixelAt (210, 18 * 6 + 9), juce::Colour (0xff222222));
    saveRender (image, "menu-items");
}
