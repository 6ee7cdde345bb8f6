#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** The machine-wide configuration of the maker's web service: its host (with an optional port),
    the credential of the server-list request, the partner sites the server list recognises, the
    excluded site and the addresses of the two built-in server entries.

    It is read from "service.xml" in the plug-in's folder under the machine-wide application-data
    folder, which the installer writes; every value that is missing or unusable there keeps its
    default. No secret is compiled in: the server-list credential defaults to empty, and an empty
    credential sends the request without an Authorization header.

        <service host="www.morlade.com" serverListCredential="">
          <maker address="198.51.100.10"/>
          <partner name="Fenwick Audio" image="fenwick" address="198.51.100.20"/>
          <partner name="Halden Studios" image="halden"/>
          <partner name="Ostrava Sound" image="ostrava"/>
          <excluded name="Morlade Legacy"/>
          <equipmentSite model="IA_LH95" host="www.example.com"/>
        </service>

    An equipmentSite names the web host of an equipment maker, whose front page a panel's "Buy"
    button opens: a host name alone, checked as the service host is; one with a scheme, a user
    part, a path or a blank is ignored and logged. None is configured by default.

    A plain value: whoever needs it loads a copy (UserSettings and ServerList at construction). */
class ServiceConfig
{
public:
    struct Site
    {
        juce::String name;      // display name, compared as a whole, case-sensitive text
        juce::String imageWord; // short word of its image files: word + "_logo.png", word + "_bg.png"
        juce::String address;   // its server's address (used for the built-in entries)
    };

    juce::String host;                 // host name or address, optionally ":port"
    juce::String serverListCredential; // "email:password", or empty for no Authorization header
    Site maker;                        // "Morlade"
    std::vector<Site> partners;        // up to three; the first is the second built-in server entry
    juce::String excludedSite;         // entries of this name are skipped
    std::map<juce::String, juce::String> equipmentSites; // model id to its maker's web host

    // [any]
    /** The defaults, then whatever "service.xml" overrides; bad values are logged and ignored. */
    static ServiceConfig load();

    /** The defaults alone, as used when there is no "service.xml". */
    static ServiceConfig defaults();

    /** The file the configuration is read from. */
    static juce::File getFile();

    /** True for "name", "name:port", "[v6]" or "[v6]:port" made of host-name characters only. */
    static bool isValidHost (const juce::String& host);

    juce::String getAuthUrl() const;       // "https://" + host + "/plugin/v2/auth.php"
    juce::String getServerListUrl() const; // "https://" + host + "/plugin/v2/servers.php"

    /** The maker's web host of an equipment model, or empty when none is configured. */
    juce::String getEquipmentSite (const juce::String& model) const;

    /** The extra header line of the server-list request, or empty without a credential. */
    juce::String getServerListHeader() const;
};
