#pragma once

/** Fixed texts of the rack's context menu and the equipment menu: item and submenu titles,
    the statuses beside each entry, and the log lines of rack editing. Log lines are written
    with one leading blank; these constants hold the text without it. Tests compare against
    the same constants. */
namespace MenuTexts
{
// Context menu items
inline constexpr const char* clearAll = "Clear All";
inline constexpr const char* remove = "Remove";
inline constexpr const char* insert = "Insert";

// Equipment submenus, in the order they are appended
inline constexpr const char* compressors = "Compressors";
inline constexpr const char* limiters = "Limiters";
inline constexpr const char* equalizers = "Equalizers";
inline constexpr const char* multiFunction = "Multi Function";
inline constexpr const char* dualMono = "Dual Mono";
inline constexpr const char* saturation = "Saturation";
inline constexpr const char* reverbs = "Reverbs";
inline constexpr const char* utilities = "Utilities";
inline constexpr const char* other = "Other";
inline constexpr const char* chains = "Chains";
inline constexpr const char* presets = "Presets";
inline constexpr const char* factory = "Factory";
inline constexpr const char* user = "User";
inline constexpr const char* addRemove = "Add/Remove...";

// Statuses beside an entry
inline constexpr const char* updatePlugin = "Update Plugin";
inline constexpr const char* unavailable = "Unavailable";
inline constexpr const char* inRack = "In Rack";
inline constexpr const char* free = "Free";
inline constexpr const char* reserved = "Reserved";
inline constexpr const char* priceEnding = " cr/hr";

// Log lines
inline constexpr const char* skippedUnitId = "equipment menu, unit left out, id out of range: ";
inline constexpr const char* skippedChainId = "equipment menu, chain left out, id out of range: ";
inline constexpr const char* insertRackFull = "rack edit, insertion refused, the rack holds nine strips";
inline constexpr const char* pairIdRefused = "dual-mono pair skipped, id out of range or not a number: ";
inline constexpr const char* insertMissingUnit = "rack edit, nothing inserted, unit not available: ";
inline constexpr const char* chainRowsDropped = "rack edit, chain rows beyond the ninth slot not added: ";
inline constexpr const char* sendFailed = "rack edit, configuration not sent: ";
} // namespace MenuTexts
