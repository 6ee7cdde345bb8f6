#pragma once

/** Fixed texts of the panel framework: its log lines, the names in the preset files and the
    title bar's own texts. Tests compare them whole. */
namespace PanelText
{
// The control keeper found the connection's send queue full; what it did not send stays pending.
inline constexpr const char* sendQueueFull = " control keeper, send queue full, controls kept for the next flush";
// A send through the keeper failed for another reason than a full queue; the error follows.
inline constexpr const char* sendFailed = " control keeper, send failed: ";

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
} // namespace PanelText
