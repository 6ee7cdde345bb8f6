#pragma once

/** Fixed texts of the reverb unit: the stored settings' names, its log lines and its menus'
    item lists. Tests compare them whole. */
namespace BricText
{
// Every stored setting is the host parameter named this prefix followed by the setting's name,
// whatever unit the panel shows.
inline constexpr const char* storedPrefix = "BRIC_M7_1: ";
inline constexpr const char* inputGain = "Input Gain";
inline constexpr const char* factoryPreset = "Factory Preset";

// The factory preset menu's two log lines, each followed by the chosen row in decimal digits.
inline constexpr const char* userSelectedPreset = " user selected new preset ";
inline constexpr const char* setNewPreset = " Set new preset to ";

// A send of the reverb road failed; the error follows.
inline constexpr const char* sendFailed = " reverb road, send failed: ";

// The audio format menu's items; the stored Audio Format is the index.
inline constexpr const char* audioFormats[] = { "Stereo", "Mono L", "Mono R" };
} // namespace BricText
