#pragma once

/** Fixed texts of the panel framework: its log lines, the names in the preset files and the
    title bar's own texts. Tests compare them whole. */
namespace PanelText
{
// The control keeper found the connection's send queue full; what it did not send stays pending.
inline constexpr const char* sendQueueFull = " control keeper, send queue full, controls kept for the next flush";
// A send through the keeper failed for another reason than a full queue; the error follows.
inline constexpr const char* sendFailed = " control keeper, send failed: ";
// Controls changed while nothing may be sent (an offline result arriving, a connection whose
// sender takes nothing): they stay pending and go as soon as sending is allowed again.
inline constexpr const char* sendHeld = " control keeper, sending held, controls kept until it may go on";

// The unit-preset branch of "presets.xml": the branch (letter case ignored when read), a model's
// element as the plug-in creates it, and the attribute that names a model or a preset.
inline constexpr const char* presetEquipment = "Equipment";
inline constexpr const char* presetModel = "Equip";
inline constexpr const char* presetName = "name";

// The title bar's countdown lines, each followed by minutes and seconds ("%02d:%02d").
inline constexpr const char* upcomingReservation = "Upcoming reservation, remaining time: %02d:%02d";
inline constexpr const char* reservationEnds = "Reservation, remaining time: %02d:%02d";
inline constexpr const char* noActivity = "No activity detected, remaining time: %02d:%02d";
inline constexpr const char* lowCredits = "Low credits, remaining time: %02d:%02d";
// The countdown line's text until the first tick replaces it.
inline constexpr const char* timeLeftPlaceholder = "Time Left: 15:32";
// The title bar's captions and selector items.
inline constexpr const char* linkCaption = "Link L/R:";
inline constexpr const char* midSideCaption = "Mid/Side:";
inline constexpr const char* presetsPrompt = "<Presets>";
inline constexpr const char* previewCaption = "Preview";
inline constexpr const char* linkItems[] = { "None", "Absolute", "Relative" };
inline constexpr const char* midSideItems[] = { "Disabled", "Enabled" };

// A file's root as the plug-in creates it, a unit preset, and a parameter entry with its
// attributes in the order written.
inline constexpr const char* presetRoot = "Top";
inline constexpr const char* presetPreset = "Preset";
inline constexpr const char* presetParam = "PARAM";
inline constexpr const char* presetParamId = "id";
inline constexpr const char* presetParamValue = "value";
inline constexpr const char* presetIdRefused = "preset entry skipped, control id out of range or not a number: ";
// The unit presets changed after the selector was filled: the chosen preset was found by its
// content at another place, or is no longer there and nothing was done. Its name follows.
inline constexpr const char* presetMoved = " unit presets, list changed, chosen preset found at another place: ";
inline constexpr const char* presetGone = " unit presets, list changed, chosen preset no longer there, nothing done: ";

// A rack preset's unit entries: one unit (its short name and equipment id) and a dual-mono pair.
inline constexpr const char* presetSingle = "Single";
inline constexpr const char* presetDual = "Dual";
inline constexpr const char* presetUnitId = "id";

// The user's preset file could not be parsed; it is kept under the name that follows, and a new
// file is started.
inline constexpr const char* presetsUnreadableKept = "presets, error, user presets file unreadable, kept as ";
// It could not be kept aside either: it stays untouched and user presets are not stored this time.
inline constexpr const char* presetsUnreadableStays =
    "presets, error, user presets file unreadable and could not be kept aside, user presets are off: ";
// Writing the user's preset file failed; the file on disk stays as it was. The path follows.
inline constexpr const char* presetsWriteFailed = "presets, error, could not write ";

// The single and dual title bars: the unit's channel format and converter, the category that
// stands for a chain, the view switch's caption and the side after a pair's name, which is cut
// before its first " (#".
inline constexpr const char* formatMono = "Format: Mono";
inline constexpr const char* formatStereo = "Format: Stereo";
inline constexpr const char* conversionCaption = "A/D Conversion: ";
inline constexpr const char* chainCategory = "chain";
inline constexpr const char* viewCaption = "View:";
inline constexpr const char* leftSide = "- Left";
inline constexpr const char* rightSide = "- Right";
inline constexpr const char* unitNumberStart = " (#";
// The name a rack strip shows for a unit the Session has no record of, followed by its id.
inline constexpr const char* unitWithoutRecord = "Unit ";
} // namespace PanelText
