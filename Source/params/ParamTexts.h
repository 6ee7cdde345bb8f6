#pragma once

/** Fixed log texts of the parameter registry. Every log text begins with a blank. */
namespace ParamTexts
{
/** The parameter store's processor offers no equipment parameter registry, so a created parameter
    cannot be registered under its unit key. */

/** The parameter store already holds a parameter with this id; the new one is dropped. */
inline constexpr const char* duplicateParamId = " parameters, id already in use: ";
} // namespace ParamTexts
