#pragma once

/** Fixed texts of the panel framework: its log lines and the names in the preset files. Tests
    compare them whole. */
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
} // namespace PanelText
