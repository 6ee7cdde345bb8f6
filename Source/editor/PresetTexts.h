#pragma once

/** Fixed texts of the rack presets: the preset file's rack-preset branch, the add/remove dialog
    and the log lines of the preset menus and the recall. Log lines are written with one leading
    blank; these constants hold the text without it. Tests compare against the same constants. */
namespace PresetText
{
// The rack-preset branch of "presets.xml". "RackPresets", "Preset" and "Category" are compared
// ignoring letter case when the menus are built; the recall takes "Single" and "Dual" exactly.
inline constexpr const char* serverTag = "Server";
inline constexpr const char* rackPresets = "RackPresets";
inline constexpr const char* category = "Category";
inline constexpr const char* preset = "Preset";
inline constexpr const char* single = "Single";
inline constexpr const char* dual = "Dual";
inline constexpr const char* name = "name";
inline constexpr const char* unitId = "id";

// The add/remove dialog, its title as the product spells it.
inline constexpr const char* dialogTitle = "Add Cetegory/Preset";
inline constexpr const char* add = "Add";
inline constexpr const char* remove = "Remove";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* ok = "OK";

// Log lines
// A preset submenu holds at most 1000 ids; the number of presets left out follows.
inline constexpr const char* presetsNotListed = "rack presets, menu full, presets not listed: ";
// A recall that would build more strips than the rack has slots; the number left out follows.
inline constexpr const char* entriesBeyondRack = "rack presets, entries beyond the ninth slot not recalled: ";
// A recall refused because a unit the preset names is not offered (or is of another model).
inline constexpr const char* recallUnitMissing = "rack presets, recall refused, unit not available: ";
// A dialog whose level left the user document while it was open.
inline constexpr const char* levelGone = "rack presets, dialog result dropped, its category no longer exists";
// The dialog's level changed while it was open: the entry chosen for removal was found by its
// content at another place, or is no longer there and nothing was removed. Its name follows.
inline constexpr const char* entryMoved = "rack presets, list changed, entry to remove found at another place: ";
inline constexpr const char* entryGone = "rack presets, list changed, entry to remove no longer there, nothing removed: ";
// A preset submenu shown after its level left its document.
inline constexpr const char* levelGoneFromMenu = "rack presets, submenu left empty, its category no longer exists";
// The rack configuration could not be sent after a recall; the reason follows.
} // namespace PresetText
