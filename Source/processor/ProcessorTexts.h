#pragma once

/** Fixed texts of the plug-in processor: its log lines (each begins with a blank) and names. */
namespace ProcessorTexts
{
inline constexpr const char* productName = "Tessivar";
inline constexpr const char* stateTreeType = "Tessivar";
inline constexpr const char* inputBusName = "Input";
inline constexpr const char* outputBusName = "Output";

inline constexpr const char* logPrepareToPlay = " MainProcessor::prepareToPlay";
inline constexpr const char* logReset = " MainProcessor::reset";
inline constexpr const char* logNumChannelsChanged = " MainProcessor::numChannelsChanged";
inline constexpr const char* logGetState = " getStateInformation";
inline constexpr const char* logSetState = " setStateInformation";

// A saved state that is refused leaves the instance as it was; each refusal says why.
inline constexpr const char* logStateNotReadable = " setStateInformation, ignored: not a readable saved state";
inline constexpr const char* logStateWrongRoot = " setStateInformation, ignored: root element ";
inline constexpr const char* logStateNoSettings = " setStateInformation, ignored: no settings";
inline constexpr const char* logStateOldVersion = " setStateInformation, ignored: version ";
inline constexpr const char* logStateFromFuture = " setStateInformation, timestamp in the future, restored as an old state";
// Parameter values of a restored state that the store does not take as they stand: not a number
// (the default is kept) or outside the parameter's range (clamped). Followed by "id (what)" items.
inline constexpr const char* logStateValuesNotTaken = " setStateInformation, values not taken as saved: ";
inline constexpr const char* stateValueNotFinite = "not a number, default kept";
inline constexpr const char* stateValueClamped = "out of range, clamped";
} // namespace ProcessorTexts
