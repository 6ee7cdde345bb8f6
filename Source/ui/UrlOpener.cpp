/*
 * Opens a web page by link name, never by an address the caller supplies. open() builds an opener
 * from the service configuration, whose table maps names to addresses and whose host list says
 * where they may lead. openLink() looks the name up, checks the address with isSafeAddress() and
 * passes a command to the start function, by default one that launches a child process. Every
 * outcome is logged, except a repeat of a link with no configured site.
 */
#include "ui/UrlOpener.h"

#include "log/LogText.h"
#include "settings/ServiceConfig.h"
#include "ui/UiTexts.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{
const juce::String scheme { "https://" };
// Blanks, quotes, backslashes and control characters are missing as well, so an address holding
// one is refused rather than escaped.
const juce::String urlSafeCharacters { "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]%=&+," };
constexpr int longestAddress = 2048;

void log (const juce::String& text)
{
    juce::Logger::writeToLog (" " + text);
}
} // namespace

UrlOpener::UrlOpener (std::map<juce::String, juce::String> linkTable, juce::StringArray allowedHosts, Start startToUse)
    : links (std::move (linkTable)), hosts (std::move (allowedHosts)), start (std::move (startToUse))
{
    // An empty start function selects the real process launch; passing one replaces it, for
    // example to record the command.
    if (! start)
        start = &UrlOpener::startProcess;
}

UrlOpener UrlOpener::forService (const ServiceConfig& config)
{
    std::map<juce::String, juce::String> links {
        { UiTexts::creditsLink, scheme + config.host + "/credits/" },
        { UiTexts::maVamuTipsLink, scheme + config.host + "/product/manley-variable-mu-1/" },
    };
    juce::StringArray hosts { config.host };
    for (const auto& [link, model] : { std::pair<const char*, const char*> { UiTexts::iaLh95BuyLink, "IA_LH95" },
                                       std::pair<const char*, const char*> { UiTexts::lgAr1BuyLink, "LG_AR1" } })
    {
        const auto site = config.getEquipmentSite (model);
        // A link without a site keeps an entry with an empty address, so openLink() can tell a
        // known link that is not configured from an unknown name. Its host is not added either.
        links[link] = site.isEmpty() ? juce::String() : scheme + site + "/";
        if (site.isNotEmpty())
            hosts.add (site);
    }
    return UrlOpener (std::move (links), hosts);
}

bool UrlOpener::open (const juce::String& linkName)
{
    // The configuration is loaded on each call, so a changed site takes effect at the next click.
    return forService (ServiceConfig::load()).openLink (linkName);
}

bool UrlOpener::isSafeAddress (const juce::String& address, const juce::StringArray& allowedHosts)
{
    if (address.length() > longestAddress || ! address.startsWith (scheme) || ! address.containsOnly (urlSafeCharacters))
        return false;

    const auto rest = address.substring (scheme.length());
    auto authorityEnd = rest.length();
    // The authority ends at whichever of the three characters comes first: for a rest of
    // "host/credits/" the slash at index 4 leaves "host". With none of them, the whole rest is the
    // authority. A port stays part of it, so "host:8080" matches only if listed in that form.
    for (auto c : { '/', '?', '#' })
        if (const int i = rest.indexOfChar (c); i >= 0 && i < authorityEnd)
            authorityEnd = i;
    const auto authority = rest.substring (0, authorityEnd);

    // The character set already excludes '@', so no address carries a user part.
    return authority.isNotEmpty() && allowedHosts.contains (authority, true);
}

bool UrlOpener::openLink (const juce::String& linkName) const
{
    const auto found = links.find (linkName);
    if (found == links.end())
    {
        log (UiTexts::unknownLink + LogText::escape (linkName, 64));
        return false;
    }

    const auto& address = found->second;
    if (address.isEmpty())
    {
        // A link whose site is not configured: said once, not on every click.
        static std::mutex saidLock;
        static std::set<juce::String> said;
        // The set is shared by all openers in the process, hence the lock; insert() reports true
        // only for a name not seen before.
        const std::lock_guard<std::mutex> l (saidLock);
        if (said.insert (linkName).second)
            log (UiTexts::noAddress + LogText::escape (linkName, 64));
        return false;
    }
    if (! isSafeAddress (address, hosts))
    {
        log (UiTexts::unsafeAddress + LogText::escape (linkName, 64) + ", " + LogText::escape (address, 256));
        return false;
    }

    // The address travels as an argument of its own, with no shell to interpret characters such as
    // '&'. True means that the process was started; its exit code is not looked at.
    if (! start ({ "xdg-open", address }))
    {
        log (UiTexts::launchFailed + LogText::escape (linkName, 64));
        return false;
    }

    log (UiTexts::opened + LogText::escape (linkName, 64));
    return true;
}

namespace
{
/** The browser starts still running. Each is collected once it has finished (on the next
    start), so none stays behind as a zombie for long; what is left when the framework shuts
    down is let go without waiting. */
class BrowserStarts : public juce::DeletedAtShutdown
{
public:
    // Clears the singleton pointer, so a later getInstance() makes a new object instead of
    // returning the deleted one.
    ~BrowserStarts() override { clearSingletonInstance(); }

    bool start (const juce::StringArray& command)
    {
        const std::lock_guard<std::mutex> l (lock);
        // isRunning() collects a finished child.
        children.erase (std::remove_if (children.begin(), children.end(), [] (const auto& c) { return ! c->isRunning(); }),
                        children.end());

        auto child = std::make_unique<juce::ChildProcess>();
        // The 0 asks for neither output stream, since nothing reads what the command prints.
        if (! child->start (command, 0))
            return false;
        // Kept after starting, because the child can be collected only through its ChildProcess
        // object.
        children.push_back (std::move (child));
        return true;
    }

    JUCE_DECLARE_SINGLETON (BrowserStarts, false)

private:
    std::mutex lock;
    std::vector<std::unique_ptr<juce::ChildProcess>> children;
};

JUCE_IMPLEMENT_SINGLETON (BrowserStarts)
} // namespace

bool UrlOpener::startProcess (const juce::StringArray& command)
{
    return BrowserStarts::getInstance()->start (command);
}
