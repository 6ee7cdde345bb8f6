#pragma once

/** Fixed texts of the plug-in window: what it draws and the lines it logs. Tests compare them
    whole. */
namespace EditorText
{
// Drawn over the strip row while a connection is open.
inline constexpr const char* rackHint = "<Right Click to Add/Remove Equipment>";

// The rack configuration held more rows than the rack has slots; the number left out follows.
inline constexpr const char* rowsBeyondRack = " editor, rack rows beyond the ninth not shown: ";
} // namespace EditorText
