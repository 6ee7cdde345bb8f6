#pragma once

/** Fixed log texts of the unit and chain records. Each log message begins with a blank. */
namespace EquipTexts
{
inline constexpr const char* statusSetPrefix = " equip, shortName: ";
inline constexpr const char* statusSetState = ", set state: ";
inline constexpr const char* statusSetInUse = ", inUse: ";

inline constexpr const char* indicatorsClampedPrefix = " equip, shortName: ";
inline constexpr const char* indicatorsClampedCount = ", numIndicators out of range: ";
inline constexpr const char* indicatorsClampedTo = ", clamped to: ";

/** The text of every display indicator of a new unit record: the words and four blanks. */
inline constexpr const char* defaultDisplayText = "Default Display Menu    ";
} // namespace EquipTexts
