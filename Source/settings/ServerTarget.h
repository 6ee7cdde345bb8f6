#pragma once

#include <juce_core/juce_core.h>

/** The check of a custom audio-server target, the "serverAddr" and "serverPort" settings, made
    both where the user types them (the settings dialog stores only what passes) and where the
    Session reads them at a connection attempt (a hand-edited user.xml fails the attempt).

    An address, trimmed, is a host name (labels of letters, digits and hyphens, separated by
    dots), a dotted IPv4 address or a bare IPv6 address, at most 255 characters, with no port,
    scheme, user part or blank. A port, trimmed, is digits only, 1 to 65535.

    Plain functions without state. [any] */
namespace ServerTarget
{
/** The longest address taken. */
inline constexpr int maxAddressLength = 255;

/** The address trimmed, or an empty text when it fails the check. */
juce::String checkAddress (const juce::String& address);

/** The port trimmed, or an empty text when it fails the check. */
juce::String checkPort (const juce::String& port);

/** True for a dotted IPv4 address: four decimal numbers 0 to 255. */
bool isIPv4 (const juce::String& text);

/** True for a bare IPv6 address (no brackets, no zone), with at most one "::" and an optional
    IPv4 tail. */
bool isIPv6 (const juce::String& text);

/** True for a host name: labels of 1 to 63 letters, digits and hyphens, neither starting nor
    ending with a hyphen, separated by single dots; a name whose labels are all digits must be
    an IPv4 address. */
bool isHostName (const juce::String& text);
} // namespace ServerTarget
