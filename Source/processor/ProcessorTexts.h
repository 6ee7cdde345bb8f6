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
} // namespace ProcessorTexts
