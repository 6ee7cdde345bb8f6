#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

class ServiceConfig;

/** The one way the plug-in opens a web page in the user's browser.

    Callers pass a link name ("credits"), never an address. The opener resolves the name through
    a fixed table built from the machine-wide service configuration, and opens the address only
    when it is https, on a configured host, without a user part, and made of URL-safe characters
    alone; anything else is refused and logged. Nothing from the server, the user settings or
    the preset files reaches it.

    The browser is started as "xdg-open" with the address as its only argument, through a child
    process and never through a shell (the framework's own browser launch pastes the address
    into a shell command line). The start itself is a seam, so tests can watch it.

    @code
    UrlOpener::open (UiTexts::creditsLink);
    @endcode

    A plain value; the static open() builds one from the current configuration for each call.
    Message thread (it is called from button handlers); the product's start is [any]. */
class UrlOpener
{
public:
    /** Starts the browser with this command line (program and its arguments); true when started. */
    using Start = std::function<bool (const juce::StringArray& command)>;

    /** An opener with its own link table (name to address), the hosts it accepts and the way it
        starts the browser (empty: the product's). */
    UrlOpener (std::map<juce::String, juce::String> links, juce::StringArray allowedHosts, Start start = {});

    //==============================================================================
    // [message]
    /** Opens the page of one link name with the product's table and start. False when the name
        is unknown, has no address, the address is unsafe or the browser could not be started
        (each logged; a link without an address only the first time). */
    static bool open (const juce::String& linkName);

    /** The same with this opener's table, hosts and start. */
    bool openLink (const juce::String& linkName) const;

    //==============================================================================
    // [any]
    /** The product's opener for a service configuration: "credits" is
        "https://" + host + "/credits/" and "MA_VAMU tips" "https://" + host + the unit's product
        path; each "Buy" link is "https://" + the equipment maker's configured site + "/", or no
        address while that site is not configured (the opener then opens nothing and logs so
        once per link name). The hosts accepted are the service host and the configured sites. */
    static UrlOpener forService (const ServiceConfig& config);

    /** True for an https address on one of the hosts (compared ignoring case), with no user part,
        made of letters, digits and - . _ ~ : / ? # [ ] % = & + , alone. */
    static bool isSafeAddress (const juce::String& address, const juce::StringArray& allowedHosts);

    /** The product's start: the command as a child process, output discarded, no shell. The
        finished children are reaped on the next start. */
    static bool startProcess (const juce::StringArray& command);

private:
    std::map<juce::String, juce::String> links;
    juce::StringArray hosts;
    Start start;
};
