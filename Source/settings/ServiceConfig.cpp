/*
 * Builds the service configuration by laying the values of an XML file over built-in defaults, one
 * at a time, so one bad value does not cost the others. load() runs each value through a check
 * before it replaces its default. The URL and header getters then assemble their texts from the
 * resulting fields on every call. Nothing is cached: each load() reads the file again, and a copy
 * loaded earlier does not change.
 */
#include "settings/ServiceConfig.h"

#include "settings/Paths.h"
#include "settings/SettingsTexts.h"

namespace
{
const juce::String serviceConfigPath { "Application Support/Morlade/Tessivar/service.xml" };

void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}

/** Keeps configuration text that ends up in log lines on one line. */
juce::String oneLine (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
        out << (c < 0x20 || c == 0x7f ? juce::juce_wchar ('?') : c);
    return out;
}

// Neither dots nor slashes are allowed, because the word becomes part of image file names and must
// not lead into another folder.
bool isValidImageWord (const juce::String& word)
{
    return word.isNotEmpty() && word.length() <= 64
           && word.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-");
}

// Colons and brackets are let through for IPv6 addresses; only characters and length are checked
// here, not the form.
bool isValidAddress (const juce::String& address)
{
    return address.isNotEmpty() && address.length() <= 255
           && address.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]");
}

// Works on a copy and assigns it at the end, so a refused element leaves the caller's site as it
// was. Without needsName, as for the maker, only the address can change and the name and image
// word stay. A missing address attribute is accepted, while one that is present but empty fails
// the whole site.
bool readSite (const juce::XmlElement& e, bool needsName, ServiceConfig::Site& site)
{
    ServiceConfig::Site s = site;
    if (needsName)
    {
        s.name = e.getStringAttribute ("name");
        s.imageWord = e.getStringAttribute ("image");
        s.address = {};
        if (s.name.isEmpty() || ! isValidImageWord (s.imageWord))
            return false;
    }
    if (e.hasAttribute ("address"))
    {
        s.address = e.getStringAttribute ("address");
        if (! isValidAddress (s.address))
            return false;
    }
    site = s;
    return true;
}
} // namespace

ServiceConfig ServiceConfig::defaults()
{
    // Placeholders until the installer writes "service.xml"; the addresses are documentation
    // addresses that route nowhere.
    ServiceConfig c;
    c.host = "www.morlade.com";
    c.maker = { "Morlade", "morlade", "198.51.100.10" };
    c.partners = { { "Fenwick Audio", "fenwick", "198.51.100.20" },
                   { "Halden Studios", "halden", "198.51.100.30" },
                   { "Ostrava Sound", "ostrava", "198.51.100.40" } };
    c.excludedSite = "Morlade Legacy";
    return c;
}

juce::File ServiceConfig::getFile()
{
    return Paths::getMachineLibraryFolder().getChildFile (serviceConfigPath);
}

bool ServiceConfig::isValidHost (const juce::String& h)
{
    if (h.isEmpty() || h.length() > 255)
        return false;

    juce::String name = h, port;
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:8080"
    // gives the name "::1" and the port "8080".
    if (h.startsWithChar ('['))
    {
        const int close = h.indexOfChar (']');
        if (close < 0)
            return false;
        name = h.substring (1, close);
        const auto rest = h.substring (close + 1);
        if (rest.isNotEmpty())
        {
            if (! rest.startsWithChar (':'))
                return false;
            port = rest.substring (1);
            if (port.isEmpty())
                return false;
        }
        if (name.isEmpty() || ! name.containsOnly ("0123456789abcdefABCDEF:."))
            return false;
    }
    else
    {
        // The first colon splits name and port, so an IPv6 address without brackets fails: "::1"
        // leaves an empty name.
        const int colon = h.indexOfChar (':');
        if (colon >= 0)
        {
            name = h.substring (0, colon);
            port = h.substring (colon + 1);
            if (port.isEmpty())
                return false;
        }
        if (name.isEmpty() || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-"))
            return false;
    }

    // A colon with nothing after it was refused above, so an empty port here means that none was
    // given.
    if (port.isNotEmpty())
        return port.length() <= 5 && port.containsOnly ("0123456789") && port.getIntValue() >= 1
               && port.getIntValue() <= 65535;
    return true;
}

ServiceConfig ServiceConfig::load()
{
    auto c = defaults();
    const auto file = getFile();
    if (! file.existsAsFile())
        return c;

    // A file that does not parse or has another root tag counts like a missing one: the defaults
    // are returned and nothing is logged.
    const auto xml = juce::parseXML (file);
    if (xml == nullptr || ! xml->hasTagName ("service"))
        return c;

    if (xml->hasAttribute ("host"))
    {
        const auto h = xml->getStringAttribute ("host").trim();
        if (isValidHost (h))
            c.host = h;
        else
            log (SettingsTexts::serviceBadHost + oneLine (h));
    }

    const auto credential = xml->getStringAttribute ("serverListCredential");
    // The message leaves out the value, unlike the others here, since it may contain a password.
    // An empty credential is valid and simply means no header.
    if (credential.isNotEmpty() && ! credential.containsChar (':'))
        log (SettingsTexts::serviceBadCredential);
    else
        c.serverListCredential = credential;

    // Collected apart from the defaults, because partners from the file replace the default list
    // as a whole rather than adding to it.
    std::vector<Site> partners;
    bool partnersGiven = false;
    for (auto* e : xml->getChildIterator())
    {
        if (e->hasTagName ("maker"))
        {
            if (! readSite (*e, false, c.maker))
                log (SettingsTexts::serviceBadSite + oneLine (e->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())));
        }
        else if (e->hasTagName ("partner"))
        {
            partnersGiven = true;
            Site s;
            // A refused partner takes up no place; once three are accepted, further ones are
            // logged as ignored even when they are well formed.
            if (partners.size() < 3 && readSite (*e, true, s))
                partners.push_back (s);
            else
                log (SettingsTexts::serviceBadSite + oneLine (e->getStringAttribute ("name")));
        }
        else if (e->hasTagName ("excluded"))
        {
            c.excludedSite = e->getStringAttribute ("name");
        }
        else if (e->hasTagName ("equipmentSite"))
        {
            // A host name alone: a scheme, a user part, a path or a blank would leave the host
            // check, and the address that the opener builds from it would not be the one meant.
            const auto model = e->getStringAttribute ("model");
            const auto site = e->getStringAttribute ("host");
            // An empty host removes the model's entry. Elements apply in file order, so for a
            // repeated model the last usable one wins.
            if (site.isEmpty())
                c.equipmentSites.erase (model);
            else if (isValidHost (site))
                c.equipmentSites[model] = site;
            else
                log (SettingsTexts::serviceBadEquipmentSite + oneLine (model) + ", " + oneLine (site));
        }
    }
    // When every partner in the file was refused, the default partners stay, so the list does not
    // end up empty.
    if (partnersGiven && ! partners.empty())
        c.partners = partners;
    return c;
}

juce::String ServiceConfig::getAuthUrl() const
{
    return "https://" + host + "/plugin/v2/auth.php";
}

juce::String ServiceConfig::getServerListUrl() const
{
    return "https://" + host + "/plugin/v2/servers.php";
}

juce::String ServiceConfig::getEquipmentSite (const juce::String& model) const
{
    // find() is used because operator[] would insert an entry for an unknown model and is not
    // available on a const map.
    const auto found = equipmentSites.find (model);
    return found == equipmentSites.end() ? juce::String() : found->second;
}

juce::String ServiceConfig::getServerListHeader() const
{
    if (serverListCredential.isEmpty())
        return {};
    // Basic authentication takes "user:password" in Base64, which is why load() insists on a
    // colon: "a:b" becomes "YTpi".
    return "Authorization:Basic " + juce::Base64::toBase64 (serverListCredential);
}
