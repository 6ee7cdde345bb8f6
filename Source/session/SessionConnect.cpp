// The Session's sign-in and connect: the web service's sign-in over HTTPS, the choice of the
// audio server and the TCP connection, all on the sign-in thread.
#include "Session.h"

#include "session/LogText.h"
#include "session/ServiceConfig.h"
#include "session/SessionTexts.h"
#include "session/SignInThread.h"

namespace
{
constexpr int signInTimeoutMs = 20000;
constexpr int socketTimeoutMs = 6000;
constexpr int maxReplyLineBytes = 4096;

/** The first line of the reply, without its CR or LF; at most maxReplyLineBytes bytes. */
juce::String readFirstLine (juce::InputStream& in)
{
    juce::MemoryOutputStream line;
    for (int n = 0; n < maxReplyLineBytes; ++n)
    {
        char c = 0;
        if (in.read (&c, 1) != 1 || c == '\r' || c == '\n')
            break;
        line.writeByte (c);
    }
    return LogText::fromUntrustedUTF8 (static_cast<const char*> (line.getData()), line.getDataSize());
}
} // namespace

void Session::tryToConnect()
{
    const std::lock_guard<std::mutex> l (signInLock);
    if (shuttingDown)
        return;
    if (signInThread == nullptr)
        signInThread = std::make_unique<SignInThread> ([this] (SignInThread& t) { runSignIn (t); });
    signInThread->request();
}

void Session::endConnectionThreads()
{
    std::unique_ptr<SignInThread> thread;
    {
        const std::lock_guard<std::mutex> l (signInLock);
        thread = std::move (signInThread);
    }
    if (thread != nullptr)
        thread->cancel();
}

juce::String Session::connStatusToken() const
{
    return serverList.hasWebListArrived() ? "    WUC" : "    WUNOTC";
}

void Session::runSignIn (SignInThread& thread)
{
    log ("authenticating...");

    // Basic authentication over every byte of the UTF-8 form. Neither the password nor the
    // header that carries it is ever written to the log.
    juce::String header;
    {
        const juce::ScopedLock sl (accountLock);
        const auto credential = email + ":" + password; // kept alive while its bytes are read
        const auto utf8 = credential.toUTF8();
        header = "Authorization:Basic " + juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    }

    juce::String line;
    bool responded = false;
    {
        juce::WebInputStream stream (juce::URL (ServiceConfig::load().getAuthUrl()), true);
        stream.withExtraHeaders (header).withConnectionTimeout (signInTimeoutMs);
        thread.setWebStream (&stream);
        responded = stream.connect (nullptr) && ! stream.isError();
        if (responded)
            line = readFirstLine (stream);
        thread.setWebStream (nullptr);
    }
    header.clear();

    if (thread.shouldStop())
        return;

    const auto token = connStatusToken();
    const auto fail = [&] (const char* broadcast, const juce::String& logText) {
        sendActionMessage (broadcast);
        log (logText + LogText::escape (line) + ", conn status: " + token);
    };

    if (! responded)
    {
        sendActionMessage (SessionText::connectFailAuthTimeout);
        log (juce::String (SessionText::connectFailAuthTimeout) + ", response: " + ", conn status: " + token);
        return;
    }

    if (! line.startsWith ("ok"))
    {
        if (line.contains ("invalid email"))
            fail (SessionText::connectFailInvalidEmail, juce::String (SessionText::connectFailInvalidEmail) + ", response: ");
        else if (line.contains ("unknown user"))
            fail (SessionText::connectFailUnknownUser, juce::String (SessionText::connectFailUnknownUser) + ", response: ");
        else if (line.contains ("authentication failed"))
            fail (SessionText::connectFailInvalidPassword, juce::String (SessionText::connectFailInvalidPassword) + ", response: ");
        else
            fail (SessionText::connectFailUnknownError, juce::String (SessionText::connectFailUnknownError) + ", response: ");
        return;
    }

    connectToServer (thread);
}

void Session::connectToServer (SignInThread& thread)
{
    const auto& servers = serverList.getServers();
    const int index = serverList.getCurrentServer();
    if (servers.empty() || index < 0 || index >= (int) servers.size() || servers[(size_t) index].name == "None"
        || servers[(size_t) index].name.isEmpty())
    {
        sendActionMessage (SessionText::connectFailConfigError);
        return;
    }

    juce::String address = servers[(size_t) index].ipAddr;
    int port = servers[(size_t) index].port;
    if (userSettings.getSetting ("setServerAddr").toString() == "yes")
    {
        address = userSettings.getSetting ("serverAddr").toString();
        port = (int) userSettings.getSetting ("serverPort");
    }

    log ("connecting, addr: " + LogText::escape (address) + ", port: " + juce::String (port));

    if (thread.shouldStop())
        return;

    // Closes the connection that is open (its loss is reported) before the new socket connects.
    if (connectToSocket (address, port, socketTimeoutMs))
        return;

    sendActionMessage (SessionText::connectFailAudioServer);
    log (juce::String (SessionText::connectFailAudioServer) + ", conn status: " + connStatusToken());
}
