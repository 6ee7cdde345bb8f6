// Benchmark of building the equipment menu of the rack's context menu: 200 units spread over the
// category words (a quarter of them in two submenus), 50 chains, 20 dual-mono pairs and 1000
// rack presets (600 factory, 400 user, in categories two levels deep, each preset naming three
// units), with their statuses read from the unit records, against building a plain menu that
// holds as many text items (in one list, each item's text a unit's name).
//
// Printed: the number of items, the median and best time of one build of each in microseconds,
// and the ratio of the medians (the target is at most 3). For scale, a third menu holds the
// plain menu's items each drawn by the menu's item component with a fixed status: the least
// any menu of such items costs. The rack presets' submenus are made when shown; the time to
// make those a user passes through to reach one preset (Presets, Factory, a group, a category)
// is printed too.
//
//     EquipMenuBench [rounds, default 200]
#include "ClientAudioMsgs.h"
#include "editor/EquipMenu.h"
#include "editor/MenuItem.h"
#include "editor/MenuTexts.h"
#include "editor/RackPresetMenu.h"
#include "editor/SubMenuItem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int numUnits = 200, numChains = 50, numPairs = 20;
constexpr int numFactoryPresets = 600, numUserPresets = 400, presetsPerCategory = 20, categoriesPerGroup = 5;

/** A "RackPresets" element of n presets: groups of categories of presets, each preset naming a
    single unit, a dual-mono pair and a unit the server does not offer every tenth time. */
void addRackPresets (juce::XmlElement& server, int n, const juce::String& prefix)
{
    auto* level = server.createNewChildElement ("RackPresets");
    juce::XmlElement* group = nullptr;
    juce::XmlElement* category = nullptr;
    for (int p = 0; p < n; ++p)
    {
        if (p % (presetsPerCategory * categoriesPerGroup) == 0)
        {
            group = level->createNewChildElement ("Category");
            group->setAttribute ("name", prefix + " group " + juce::String (p));
        }
        if (p % presetsPerCategory == 0)
        {
            category = group->createNewChildElement ("Category");
            category->setAttribute ("name", prefix + " category " + juce::String (p));
        }
        auto* preset = category->createNewChildElement ("Preset");
        preset->setAttribute ("name", prefix + " preset " + juce::String (p));
        const int a = 100 + p % numUnits, b = 100 + (p + 1) % numUnits;
        auto* single = preset->createNewChildElement ("Single");
        single->setAttribute ("name", Equip::models[(size_t) (p % numUnits) % Equip::models.size()] + "_1");
        single->setAttribute ("id", p % 10 == 9 ? 9999 : a);
        auto* dual = preset->createNewChildElement ("Dual");
        for (int id : { a, b })
        {
            auto* half = dual->createNewChildElement ("Single");
            half->setAttribute ("name", Equip::models[(size_t) (id - 100) % Equip::models.size()] + "_1");
            half->setAttribute ("id", id);
        }
    }
}

/** Storage for the three id tables a window keeps. */
struct MenuTables
{
    EquipMenu::IdTable dualMono, factory, user;
    operator EquipMenu::Tables() { return { dualMono, factory, user }; }
};

EquipMenu::Sources makeSources (std::unique_ptr<juce::XmlElement>& factory)
{
    static const char* words[] = { "compressor", "limiter", "equalizer", "multi_function", "reverb", "saturation", "utility", "other" };
    EquipMenu::Sources s;
    s.serverName = "Bench Server";
    for (int i = 0; i < numUnits; ++i)
    {
        const int id = 100 + i;
        auto u = Equip::create (id, Equip::models[i % Equip::models.size()], "UNIT_" + juce::String (id), 0, 2, i % 17 != 0);
        u->longName = "Unit " + juce::String (id) + " (#" + juce::String (i % 4 + 1) + ")";
        u->category = words[i % 8];
        if (i % 4 == 0)
            u->category << " " << words[(i + 1) % 8];
        ClientAudio::equip_status st;
        st.set_equip_id (id);
        st.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (4 + i % 3));
        st.set_in_use (static_cast<ClientAudio::equip_status::equip_use_e> (i % 5 == 0 ? 1 : 0));
        st.set_min_per_credit ((float) (i % 7) * 10.0f);
        u->applyStatus (st);
        s.equipment[id] = u;
    }
    auto snapshot = Chain::snapshot (s.equipment);
    for (int c = 0; c < numChains; ++c)
        s.chains[c] = Chain::create (c, "Chain " + juce::String (c), "chain",
                                     { { 100 + c, 100 + c }, { 150 + c, 200 }, { 151 + c, 152 + c } }, snapshot);

    factory = std::make_unique<juce::XmlElement> ("Top");
    auto* server = factory->createNewChildElement ("Server");
    server->setAttribute ("name", s.serverName);
    auto* pairs = server->createNewChildElement ("DualMono");
    for (int p = 0; p < numPairs; ++p)
    {
        auto* pair = pairs->createNewChildElement ("Pair");
        pair->setAttribute ("left", 100 + 2 * p);
        pair->setAttribute ("right", 101 + 2 * p);
    }
    addRackPresets (*server, numFactoryPresets, "Factory");
    s.factoryRoot = factory.get();
    return s;
}

/** The items of the whole tree, the submenus made when shown included. */
int countItems (const juce::PopupMenu& menu)
{
    int n = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        juce::PopupMenu built;
        const auto* sub = SubMenuItem::subMenuOf (it.getItem(), built);
        n += sub != nullptr ? countItems (*sub) : 1;
    }
    return n;
}

/** Makes the submenus on the way to the first item of the first leaf, as showing them does. */
int openFirstPath (const juce::PopupMenu& menu, int depth)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        juce::PopupMenu built;
        if (const auto* sub = SubMenuItem::subMenuOf (it.getItem(), built))
            return depth > 0 ? openFirstPath (*sub, depth - 1) : sub->getNumItems();
    }
    return 0;
}

const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& title)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == title)
            return it.getItem().subMenu.get();
    return nullptr;
}

template <typename Build>
std::vector<double> time (int rounds, Build build)
{
    std::vector<double> us;
    for (int r = 0; r < rounds; ++r)
    {
        const auto start = Clock::now();
        build();
        us.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
    }
    std::sort (us.begin(), us.end());
    return us;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 200;
#if defined(__GLIBC__)
    // Both builds free what they made before the next one runs. Left to itself the allocator
    // hands large blocks back to the system and maps them afresh, so that a build's time
    // depends on page faults set off by the build before it rather than on the build's own
    // work: the plain menu's one list of 1345 items then took from one to twelve times its
    // best. Keeping freed memory in the process times the work alone.
    mallopt (M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    juce::ScopedJuceInitialiser_GUI gui;

    std::unique_ptr<juce::XmlElement> factory;
    auto sources = makeSources (factory);
    juce::XmlElement user ("Top");
    auto* userServer = user.createNewChildElement ("Server");
    userServer->setAttribute ("name", sources.serverName);
    addRackPresets (*userServer, numUserPresets, "User");
    sources.userRoot = &user;

    // The window's tables, kept between builds as the window keeps them; each level of a preset
    // submenu as the window builds it, from its own copy of the equipment table, its categories
    // made when shown.
    MenuTables kept;
    std::function<juce::PopupMenu (int&, juce::XmlElement*, int)> factoryLevel, userLevel;
    factoryLevel = [&] (int& id, juce::XmlElement* level, int end) {
        const auto units = sources.equipment;
        RackPresetMenu::Level context { units, kept.factory, false, end, 0, factoryLevel };
        return RackPresetMenu::build (id, level, context);
    };
    userLevel = [&] (int& id, juce::XmlElement* level, int end) {
        const auto units = sources.equipment;
        RackPresetMenu::Level context { units, kept.user, true, end, 0, userLevel };
        return RackPresetMenu::build (id, level, context);
    };
    sources.factorySubMenu = [&] (int& id, juce::XmlElement* level) { return factoryLevel (id, level, EquipMenu::userBase); };
    sources.userSubMenu = [&] (int& id, juce::XmlElement* level) { return userLevel (id, level, EquipMenu::dualMonoBase); };

    int numItems = 0;
    {
        juce::PopupMenu menu;
        MenuTables tables;
        EquipMenu::append (menu, sources, tables);
        numItems = countItems (menu);
    }
    juce::StringArray names;
    for (int i = 0; i < numItems; ++i)
        names.add ("Unit " + juce::String (100 + i % numUnits) + " (#1)");

    std::vector<double> equip, plain, drawn, opened;
    for (int r = 0; r < rounds; ++r) // alternating, so both share the machine's load
    {
        const auto e = time (1, [&]
                             {
                                 juce::PopupMenu menu;
                                 MenuTables tables;
                                 EquipMenu::append (menu, sources, tables);
                             });
        const auto p = time (1, [&]
                             {
                                 juce::PopupMenu menu;
                                 for (int i = 0; i < numItems; ++i)
                                     menu.addItem (1000 + i, names[i]);
                             });
        const auto c = time (1, [&]
                             {
                                 juce::PopupMenu menu;
                                 for (int i = 0; i < numItems; ++i)
                                     EquipMenu::addItem (menu, 1000 + i, std::make_unique<MenuItem> (names[i], nullptr),
                                                         names[i], true);
                             });
        const auto o = time (1, [&] {
            juce::PopupMenu menu;
            MenuTables tables;
            EquipMenu::append (menu, sources, tables);
            if (const auto* presets = findSubMenu (menu, MenuTexts::presets))
                openFirstPath (*presets, 2);
        });
        equip.push_back (e.front());
        opened.push_back (o.front());
        plain.push_back (p.front());
        drawn.push_back (c.front());
    }
    std::sort (equip.begin(), equip.end());
    std::sort (plain.begin(), plain.end());
    std::sort (drawn.begin(), drawn.end());
    std::sort (opened.begin(), opened.end());
    const double equipMedian = equip[equip.size() / 2], plainMedian = plain[plain.size() / 2];
    std::printf ("items: %d (%d units, %d chains, %d pairs, %d factory and %d user rack presets)\n", numItems, numUnits,
                 numChains, numPairs, numFactoryPresets, numUserPresets);
    std::printf ("equipment menu: median %.1f us, best %.1f us\n", equipMedian, equip.front());
    std::printf ("plain menu:     median %.1f us, best %.1f us\n", plainMedian, plain.front());
    std::printf ("drawn items:    median %.1f us, best %.1f us\n", drawn[drawn.size() / 2], drawn.front());
    std::printf ("built and one preset submenu opened (Presets, Factory, group, category): median %.1f us\n",
                 opened[opened.size() / 2]);
    std::printf ("ratio of medians: %.2f (target at most 3); plain items drawn by the menu's item component: %.2f\n",
                 equipMedian / plainMedian, drawn[drawn.size() / 2] / plainMedian);
    return 0;
}
