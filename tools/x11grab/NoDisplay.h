#pragma once

/** The DISPLAY of a run that asks for no window (the plain test suite, the headless host without
    --window, the tools they start): a name without a display number, which no X server can
    answer, so such a run never reaches a display it did not start. An unset or empty DISPLAY
    would not do: the framework then opens ":0.0", whatever server holds it, and a run connected
    to it ends with "X connection to :0.0 broken" when that server stops. The scripts name the
    same value (tools/window-display.sh). */
namespace NoDisplay
{
inline constexpr const char* name = "no-display";
}
