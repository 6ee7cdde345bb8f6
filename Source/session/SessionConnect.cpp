// The Session's sign-in and connect: the web service's sign-in over HTTPS, the choice of the
// audio server and the TCP connection, all on the sign-in thread.
#include "session/Session.h"

#include "log/LogText.h"
#include "settings/ServerTarget.h"
#include "settings/ServiceConfig.h"
#include "settings/WebRequest.h"
#include "session/SessionTexts.h"
#include "session/SignInThread.h"

namespace
{
constexpr int socketTimeoutMs = 6000;
constexpr int maxReplyLineBytes = 4096;

struct ReplyLine
{
    juce::String text;
    bool ended = false; // a CR or LF (or the length limit) ended it, rather than the end of the stream
};

/** The first line of the reply, without its CR or LF; at most maxReplyLineBytes bytes. Read in
    chunks: the stream gives back what it has when the transfer ends or is cancelled, and a byte at
    a time would move its whole buffer for every byte of a large reply. */
ReplyLine readFirstLine (juce::InputStream& in)
{
    juce::MemoryOutputStream bytes;
    const auto text = [&bytes] {
        return LogText::fromUntrustedUTF8 (static_cast<const char*> (bytes.getData()), bytes.getDataSize());
    };
    char chunk[256];
    while ((int) bytes.getDataSize() < maxReplyLineBytes)
    {
        const int wanted = juce::jmin ((int) sizeof (chunk), maxReplyLineBytes - (int) bytes.getDataSize());
        const int got = in.read (chunk, wanted);
        for (int i = 0; i < got; ++i)
        {
            if (chunk[i] == '\r' || chunk[i] == '\n')
                return { text(), true };
            bytes.writeByte (chunk[i]);
        }
        if (got < wanted)
            return { text(), false };
    }
    return { text(), true };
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

void Session::rememberPasswordAndConnect (const juce::String& newPassword)
{
    {
        const juce::ScopedLock sl (accountLock);
        passwordToRemember = newPassword;
    }
    tryToConnect();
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
    // An attempt asked for as the Session starts (a project restored connected) signs in with
    // the stored password, which may still be on its way from the secret store.
    while (passwordLookupPending.load() && ! thread.shouldStop())
        passwordLookupEnded.wait (50);

    std::optional<juce::String> toRemember;
    {
        const juce::ScopedLock sl (accountLock);
        toRemember.swap (passwordToRemember);
    }
    if (toRemember.has_value())
        userSettings.setPassword (*toRemember);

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

    // A response is a reply whose first line arrived whole, or a reply that ended cleanly. A
    // transfer that failed or ran out of time before the first line ended (a connection closed
    // mid-reply, an answer that is not HTTP, a reply still trickling in at the time-out) is no
    // response: its partial line could read as a sign-in that the service never gave.
    juce::String line;
    bool responded = false;
    {
        const int timeOutMs = signInTimeoutMs.load();
        WebRequest stream (ServiceConfig::load().getAuthUrl(), header, timeOutMs);
        thread.beginWebRequest (stream, timeOutMs);
        const bool connected = stream.connect();
        ReplyLine reply;
        if (connected)
            reply = readFirstLine (stream);
        const bool timedOut = thread.endWebRequest();
        responded = connected && (reply.ended || (! timedOut && ! stream.isError()));
        if (responded)
            line = reply.text;
    }
    header.clear();

    if (thread.shouldStop())
        return;

    const auto token = connStatusToken();
    const auto fail = [&] (const char* broadcast, const juce::String& logText) {
        log (logText + LogText::escape (line) + ", conn status: " + token);
        sendActionMessage (broadcast);
    };

    if (! responded)
    {
        log (juce::String (SessionText::connectFailAuthTimeout) + ", response: " + ", conn status: " + token);
        sendActionMessage (SessionText::connectFailAuthTimeout);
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
        // The custom target may come from a hand-edited user.xml: it is checked as the settings
        // dialog checks what is typed, and a target that fails ends the attempt.
        address = ServerTarget::checkAddress (userSettings.getSetting ("serverAddr").toString());
        const auto checkedPort = ServerTarget::checkPort (userSettings.getSetting ("serverPort").toString());
        if (address.isEmpty() || checkedPort.isEmpty())
        {
            log (juce::String (SessionText::customTargetRefused) + (address.isEmpty() ? "serverAddr" : "serverPort"));
            sendActionMessage (SessionText::connectFailConfigError);
            return;
        }
        port = checkedPort.getIntValue();
    }

    log ("connecting, addr: " + LogText::escape (address) + ", port: " + juce::String (port));

    if (thread.shouldStop())
        return;

    // Closes the connection that is open (its loss is reported) before the new socket connects.
    if (connectToSocket (address, port, socketTimeoutMs))
        return;

    log (juce::String (SessionText::connectFailAudioServer) + ", conn status: " + connStatusToken());
    sendActionMessage (SessionText::connectFailAudioServer);
}
