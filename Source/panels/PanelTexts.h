#pragma once

/** Fixed texts of the panel framework: its log lines. Tests compare them whole. */
namespace PanelText
{
// The control keeper found the connection's send queue full; what it did not send stays pending.
inline constexpr const char* sendQueueFull = " control keeper, send queue full, controls kept for the next flush";
// A send through the keeper failed for another reason than a full queue; the error follows.
inline constexpr const char* sendFailed = " control keeper, send failed: ";
} // namespace PanelText
