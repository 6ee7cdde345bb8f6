/*
 * Holds the menu texts of the factory programs as plain literals and builds two padded lists from
 * them on first use: the category labels and the program names per category. The lists belong
 * together by position only, so label b names the programs of list b. Position also gives a
 * program its row index, which makes the order of the literals part of the data and not just of
 * the display. The returned references stay valid until the program ends, and the lists are not
 * changed after they are built.
 */
#include "equipment/reverb/BricPresetNames.h"

namespace
{
// Adds blanks up to the width but never cuts, so a literal longer than the width would come out
// too long and break the fixed length of the entries. "Bass  XXL" has 9 characters and gets 6
// blanks at width 15.
juce::String padded (const char* text, int width)
{
    return juce::String (text).paddedRight (' ', width);
}

// The programs of each category in menu order, without their padding ("Bass  XXL" has two blanks;
// "lce House" and "lce Beads" begin with a lower-case L, as the unit's menu spells them).
const std::vector<std::vector<const char*>>& programNames()
{
    // Adding, removing or moving a name shifts the row index of the names after it, in later
    // categories too. "Gold Hall" is entry 10 of the third list, after lists of 15 and 22 names,
    // so its row is 15 + 22 + 10 = 47. A name alone doesn't identify a program: "Large & Dark"
    // stands in the first three lists, at rows 3, 18 and 43.
    static const std::vector<std::vector<const char*>> names {
        { "Large Ambience", "Med Ambience", "Small Ambience", "Large & Dark", "Medium & Dark", "Small & Dark",
           "Large & Bright", "Med & Bright", "Small & Bright", "Deep Ambience", "Long Ambience",
           "Clear Ambience", "Heavy Ambience", "Bass  XXL", "Percussion Air" },
        { "Large Chamber", "Medium Chamber", "Small Chamber", "Large & Dark", "Small & Dark", "Large & Bright",
           "Small & Bright", "Kick Chamber", "Snare Chamber", "Vocal Chamber", "A&M Chamber", "CD Chamber",
           "Old Chamber", "Deep Chamber", "Amb Chamber A", "Amb Chamber B", "Sunset Chamber", "A&M Chamber B",
           "Stone Chamber", "Tiled Chamber", "Fat Chamber", "Echo Chamber" },
        { "Large Hall", "Medium Hall", "Small Hall", "Large & Near", "Medium & Near", "Small & Near",
           "Large & Dark", "Large & Deep", "Medium & Deep", "Concert Hall", "Gold Hall", "Sandors Hall",
           "Dense Hall", "Clear Hall", "Brass Hall", "Amsterdam Hall", "Berliner Hall", "Boston Hall A",
           "Boston Hall B", "Chicago Hall", "Vienna Hall", "Worcester Hall", "The ArchDuke", "Troy Hall",
           "Saint Sylvain", "Mechanics Hall", "Saint Gerold", "Pepes Hall A", "Pepes Hall B", "Reflect Hall A",
           "Reflect Hall B", "Piano Hall" },
        { "Large Hall", "Large & Stage", "Medium Hall", "Med & Stage", "Small Hall", "Small & Stage",
           "Large Church", "Small Church", "Jazz Hall", "West Hall", "Concert A", "Concert B", "Live Hall",
           "Koncert Piano" },
        { "Adjacent Floor", "Adjacent Room", "Backstage", "Bedroom", "Small Tunnel", "Closet", "Deep Well",
           "Dining Room", "Factory Floor", "Gym Bleachers", "Kitchen", "Locker Room", "Parking Garage",
           "Small Office" },
        { "Nonlin A", "Nonlin B", "Nonlin C", "Nonlin D" },
        { "Bright Plate", "Dark Plate", "London Plate", "Snare Plate A", "Snare Plate B", "Vocal Plate",
           "Old Plate", "Rich Plate", "Gold Plate", "Dense Plate", "Silver Plate", "Percussion", "Echo Plate",
           "CD Plate A", "CD Plate B", "Large Plate", "Small Plate", "Fat Plate", "Crystal Plate",
           "Sun Plate A", "Sun Plate B", "Sun Plate C", "Vocal Plate B", "Repro Plate" },
        { "Plate A", "Small Plate", "Snare Plate", "Dark Plate", "Rich Plate A", "Rich Plate B", "Thin Plate",
           "Vocal Plate A", "Vocal Plate B", "Drum Plate", "Large Plate", "Fat Plate", "Alpha Plate",
           "Vocal Shimmer" },
        { "Studio A", "Studio B Close", "Studio B Far", "Studio C", "Studio D", "Studio E", "Deep Stone",
           "Music Room", "Heavy Room", "Large Wooden", "Small Wooden", "Large Tiled", "Medium Tiled",
           "Small Tiled", "Drum & Chamber", "Djangos Room", "Small Vox Room", "Glass Room", "Percussion",
           "Marble Foyer", "Large Q room", "Small Q Room", "Large Red Room", "Red Room", "Blue Room",
           "Large Room", "Small Room", "Front Room", "Center Room", "Back Room", "Studio K", "Waits Room",
           "Corn Room", "Oakland Room", "SF Perf Room", "Long Wood Room" },
        { "Music Club", "Large Room", "Med Room", "Small Room", "Lg Wood Room", "Sm Wood Room", "Large Chamber",
           "Small Chamber", "Bright Chamber", "Tiled Room", "Fat Chamber", "Studio 1", "Studio 2", "Studio 3",
           "Studio 4", "Guitar Room", "Marble Room", "Deep Chamber", "Dark Chamber", "Vocal Chamber",
           "Wide Room", "Lush Room" },
        { "North Church", "East Church", "South Church", "West Church", "Cinema Room", "Scoring Stage",
           "Bath house", "Car Park", "Arena", "Redwood Valley", "Tanglewood", "Academy Yard", "Hillside",
           "Cavern", "Stone Quarry", "Europa", "Gated Space", "Reflect Chapel", "Reflect Church" },
        { "Open Space", "Med Space", "Small Space", "Vox Ambience", "Big Bottom", "Cathedral", "Grand Stage",
           "Lush Church", "Grand Church", "Concert Wave", "Long Vox Space", "Dark Warm Room", "Live Room",
           "Shimmering Sky", "Oak Ballroom", "lce House", "lce Beads", "Music Forest", "Waving Bloom",
           "Brick Chamber" },
    };
    // Only pointers to string literals are stored, and those live as long as the program, so
    // nothing has to be freed.
    return names;
}
} // namespace

const std::vector<juce::String>& presetCategory()
{
    // The initialiser of a local static runs once even when several threads make the first call
    // together; the others wait for it to finish.
    static const std::vector<juce::String> labels = [] {
        std::vector<juce::String> l;
        // Must keep the order of the lists in programNames(), as nothing else ties a label to its
        // programs. "Chambers" fills the 8 characters exactly, while "Halls" gets 3 blanks.
        for (const char* text : { "Ambience", "Chambers", "Halls", "Halls 2", "Interior", "NonLin", "Plates",
                                  "Plates 2", "Rooms", "Rooms 2", "Spaces", "Spaces 2" })
            l.push_back (padded (text, 8));
        return l;
    }();
    return labels;
}

const std::vector<std::vector<juce::String>>& presetProgs()
{
    static const std::vector<std::vector<juce::String>> lists = [] {
        std::vector<std::vector<juce::String>> l;
        // Walks the categories and names in their given order without sorting or skipping, so the
        // indices in the result equal those of the literals.
        for (const auto& names : programNames())
        {
            // Opens an empty list for the category first, because the inner loop appends to the
            // last list through back().
            l.emplace_back();
            // A 14-character name such as "Adjacent Floor" gets one blank. Code that compares
            // these texts with an unpadded name has to trim them first.
            for (const char* name : names)
                l.back().push_back (padded (name, 15));
        }
        return l;
    }();
    return lists;
}
