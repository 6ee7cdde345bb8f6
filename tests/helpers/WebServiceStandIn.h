#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/SpawnedProcess.h"
#include "settings/ServiceConfig.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tessivar::test
{
/** The stand-in web service (tools/webservice/webservice.py) on 127.0.0.1, on a port it picks,
    with the scripted behaviour given as JSON (see the script's description). It serves HTTPS with
    a certificate of the test certificate authority, which ensureTrustedCa() creates and has the
    system trust; certificate verification stays on in the client.

    Owned by one test; the destructor stops the process and reaps it.

        std::string why;
        if (! WebServiceStandIn::ensureTrustedCa (why)) GTEST_SKIP() << why;
        WebServiceStandIn web (R"({"server_replies": [{"lines": ["Morlade,10.0.0.1,47300,euphonix"]}]})");
        web.writeServiceConfig();   // service.xml points the client at it */
class WebServiceStandIn
{
public:
    static std::string script() { return std::string (TESSIVAR_SOURCE_DIR) + "/tools/webservice/webservice.py"; }
    static std::string caFolder() { return std::string (TESSIVAR_BINARY_DIR) + "/test-ca"; }

    /** Creates the test authority once and makes sure the system trusts it; false with the
        reason when that is not possible here (the tests then skip).

        Under tools/run-tests.sh, which sets TESSIVAR_TEST_CA_HOLDER, that script holds it and
        takes it out at the end. Otherwise this process holds it itself, through the script's
        holder, until it ends, however it ends (main() waits for that with releaseHeldCa()):
        the authority leaves the system's store with the last program or run that holds it, so
        a test program run on its own beside ctest or another run of the same build never takes
        it away from them. */
    static bool ensureTrustedCa (std::string& problem)
    {
        if (caHolder() != nullptr)
            return true;
        const char* runHolder = std::getenv ("TESSIVAR_TEST_CA_HOLDER");
        const bool runHolds = runHolder != nullptr && *runHolder != 0;
        if (runHolds && isCaTrustedAlready())
            return true;
        std::vector<std::string> command { "python3", script(), runHolds ? "ensure-ca" : "hold-ca", "--dir", caFolder() };
        if (runHolds)
            command.insert (command.end(), { "--holder", runHolder });
        auto p = std::make_unique<SpawnedProcess> (command);
        // Updating the system's store takes a minute on a busy machine.
        if (! runHolds && p->readLine (scaledMs (180000)) == "holding")
        {
            caHolder() = std::move (p);
            return true;
        }
        const int code = p->waitForExit (scaledMs (60000));
        if (code == 0)
            return true;
        problem = code == 3 ? "the test certificate authority is not trusted and adding it needs root"
                            : "could not create or trust the test certificate authority (exit " + std::to_string (code) + ")";
        return false;
    }

    /** Ends this process's hold on the authority, if it holds it, and waits (at most timeoutMs)
        until that is done: until the authority is out of the system's store again when this
        process was its last holder and had it added. True when that worked. */
    static bool releaseHeldCa (int timeoutMs = scaledMs (120000))
    {
        auto& holder = caHolder();
        if (holder == nullptr)
            return true;
        const bool released = holder->waitForExit (timeoutMs) == 0;
        holder.reset();
        return released;
    }

    /** The quick check that spares starting Python: the files are there, young enough, and the
        system's bundle holds the authority. The script does the full check otherwise. */
    static bool isCaTrustedAlready()
    {
        const juce::File folder (caFolder());
        const auto ca = folder.getChildFile ("ca.crt");
        if (! ca.existsAsFile() || ! folder.getChildFile ("server.crt").existsAsFile() || ! folder.getChildFile ("server.key").existsAsFile()
            || ! folder.getChildFile ("untrusted.crt").existsAsFile()
            || juce::Time::getCurrentTime() - ca.getLastModificationTime() > juce::RelativeTime::days (25))
            return false;

        return bundleHolds (juce::File ("/etc/ssl/certs/ca-certificates.crt"), ca);
    }

    /** Whether the certificate bundle holds the authority's certificate. */
    static bool bundleHolds (const juce::File& bundleFile, const juce::File& ca)
    {
        juce::StringArray lines;
        lines.addLines (ca.loadFileAsString());
        juce::String body;
        for (const auto& line : lines)
            if (line.trim().isNotEmpty() && ! line.startsWith ("-----"))
                body << line.trim();
        const auto bundle = bundleFile.loadFileAsString().removeCharacters ("\r\n ");
        return body.isNotEmpty() && bundle.contains (body);
    }

    /** `trusted` false serves a self-signed certificate that no client accepts. */
    explicit WebServiceStandIn (const juce::String& configJson, bool trusted = true)
    {
        const std::string certificate = trusted ? "server" : "untrusted";
        folder = juce::File::createTempFile ("webservice");
        folder.createDirectory();
        const auto config = folder.getChildFile ("config.json");
        config.replaceWithText (configJson);
        logFile = folder.getChildFile ("requests.log");

        process = std::make_unique<SpawnedProcess> (std::vector<std::string> {
            "python3", script(), "serve", "--port", "0", "--cert", caFolder() + "/" + certificate + ".crt", "--key",
            caFolder() + "/" + certificate + ".key", "--config", config.getFullPathName().toStdString(), "--log",
            logFile.getFullPathName().toStdString() });
        // Python and its TLS set-up start slowly on a busy machine.
        const auto ready = juce::String (process->readLine (scaledMs (15000)));
        if (ready.startsWith ("READY "))
            port = ready.fromFirstOccurrenceOf (" ", false, false).getIntValue();
    }

    ~WebServiceStandIn()
    {
        process.reset();
        folder.deleteRecursively();
    }

    bool isRunning() const { return port > 0; }
    int getPort() const { return port; }
    juce::String getHost() const { return "127.0.0.1:" + juce::String (port); }

    /** Writes the machine-wide service configuration so that the client talks to this stand-in. */
    void writeServiceConfig (const juce::String& serverListCredential = {}) const
    {
        juce::XmlElement service ("service");
        service.setAttribute ("host", getHost());
        service.setAttribute ("serverListCredential", serverListCredential);
        const auto file = ServiceConfig::getFile();
        file.getParentDirectory().createDirectory();
        service.writeTo (file);
    }

    /** Every connection so far, in order: objects with t, kind, path, authorization, reply. */
    juce::Array<juce::var> connections() const
    {
        juce::Array<juce::var> all;
        juce::StringArray lines;
        lines.addLines (logFile.loadFileAsString());
        for (const auto& line : lines)
            if (line.isNotEmpty())
                all.add (juce::JSON::parse (line));
        return all;
    }

    /** The server-list requests that were answered or held (not refused connections). */
    juce::Array<juce::var> serverListRequests() const
    {
        juce::Array<juce::var> found;
        for (const auto& c : connections())
            if (c["path"].toString() == "/plugin/v2/servers.php")
                found.add (c);
        return found;
    }

    /** Waits until `count` connections have been logged. */
    bool waitForConnections (int count, int timeoutMs) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (connections().size() < count)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return true;
    }

private:
    /** The script holding the authority this process had the system trust, if any. */
    static std::unique_ptr<SpawnedProcess>& caHolder()
    {
        static std::unique_ptr<SpawnedProcess> holder;
        return holder;
    }

    juce::File folder, logFile;
    std::unique_ptr<SpawnedProcess> process;
    int port = 0;
};
} // namespace tessivar::test
