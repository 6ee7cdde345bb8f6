#pragma once

/** Fixed texts of the window seams: the log lines of the URL opener and the names of the links it
    knows. Every log line is written with one leading blank; these constants hold the text without
    it. Tests compare against the same constants. */
namespace UiTexts
{
// Link names the URL opener resolves
inline constexpr const char* creditsLink = "credits";
inline constexpr const char* maVamuTipsLink = "MA_VAMU tips";   // the maker's page on the unit
inline constexpr const char* iaLh95BuyLink = "IA_LH95 buy";     // the equipment maker's front page
inline constexpr const char* lgAr1BuyLink = "LG_AR1 buy";       // the equipment maker's front page

// URL opener log lines
inline constexpr const char* unknownLink = "url opener, refused, unknown link: ";
inline constexpr const char* unsafeAddress = "url opener, refused, unsafe address for link: ";
inline constexpr const char* launchFailed = "url opener, error, could not start the browser for link: ";
inline constexpr const char* opened = "url opener, opened link: ";
inline constexpr const char* noAddress = "url opener, nothing opened, no site configured for link: ";
} // namespace UiTexts
