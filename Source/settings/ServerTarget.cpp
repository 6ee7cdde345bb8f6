/*
 * Judges addresses and ports by their text alone, with no name lookup or connection.
 * checkAddress() and checkPort() trim their input, then give back the trimmed text, or an empty
 * one as the refusal. An address may pass either as a host name or as IPv6, and both of those
 * checks lean on isIPv4(): the first for names made only of digits, the second for a dotted tail.
 */
#include "settings/ServerTarget.h"

namespace ServerTarget
{
namespace
{
constexpr const char* digits = "0123456789";
constexpr const char* hexDigits = "0123456789abcdefABCDEF";

// The length limit comes before the conversion, so the number cannot overflow; leading zeros pass,
// as in "007".
bool isDecimalByte (const juce::String& part)
{
    return part.isNotEmpty() && part.length() <= 3 && part.containsOnly (digits) && part.getIntValue() <= 255;
}
} // namespace

bool isIPv4 (const juce::String& text)
{
    juce::StringArray parts;
    parts.addTokens (text, ".", "");
    // Empty tokens are kept, so "1.2.3." also yields four parts and fails on its empty last one.
    if (parts.size() != 4)
        return false;
    for (const auto& p : parts)
        if (! isDecimalByte (p))
            return false;
    return true;
}

bool isIPv6 (const juce::String& text)
{
    if (text.length() < 2 || ! text.containsChar (':') || ! text.containsOnly ("0123456789abcdefABCDEF:."))
        return false;

    const int gap = text.indexOf ("::");
    // Searching from one character further on also catches three colons in a row, as in "1:::2".
    if (gap >= 0 && text.indexOf (gap + 1, "::") >= 0)
        return false; // two gaps

    // Groups on each side of the gap; the last group may be an IPv4 address worth two.
    const auto countGroups = [] (const juce::String& side, bool mayEndInIPv4, int& groups) {
        groups = 0;
        if (side.isEmpty())
            return true;
        juce::StringArray parts;
        parts.addTokens (side, ":", "");
        for (int i = 0; i < parts.size(); ++i)
        {
            const auto& p = parts[i];
            if (mayEndInIPv4 && i == parts.size() - 1 && p.containsChar ('.'))
            {
                if (! isIPv4 (p))
                    return false;
                groups += 2;
            }
            else if (p.isEmpty() || p.length() > 4 || ! p.containsOnly (hexDigits))
                return false;
            else
                ++groups;
        }
        return true;
    };

    int before = 0, after = 0;
    if (gap < 0)
        return countGroups (text, true, before) && before == 8;
    return countGroups (text.substring (0, gap), false, before) && countGroups (text.substring (gap + 2), true, after)
           && before + after <= 7;
}

bool isHostName (const juce::String& text)
{
    if (text.isEmpty() || text.length() > maxAddressLength)
        return false;
    juce::StringArray labels;
    labels.addTokens (text, ".", "");
    bool allDigits = true;
    for (const auto& label : labels)
    {
        if (label.isEmpty() || label.length() > 63 || label.startsWithChar ('-') || label.endsWithChar ('-')
            || ! label.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-"))
            return false;
        allDigits = allDigits && label.containsOnly (digits);
    }
    return ! allDigits || isIPv4 (text);
}

juce::String checkAddress (const juce::String& address)
{
    const auto trimmed = address.trim();
    if (trimmed.isEmpty() || trimmed.length() > maxAddressLength)
        return {};
    return isHostName (trimmed) || isIPv6 (trimmed) ? trimmed : juce::String();
}

juce::String checkPort (const juce::String& port)
{
    const auto trimmed = port.trim();
    // Five digits at most keep the conversion in range; the text is returned as typed, so "00080"
    // stays "00080".
    if (trimmed.isEmpty() || trimmed.length() > 5 || ! trimmed.containsOnly (digits))
        return {};
    const int value = trimmed.getIntValue();
    return value >= 1 && value <= 65535 ? trimmed : juce::String();
}
} // namespace ServerTarget
