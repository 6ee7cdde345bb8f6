// Keys and clicks in the plug-in's window inside the headless host, on the test display with its
// window manager, as a user gives them: real clicks and keys (xdotool), with the host's process
// held for a moment at a click as a busy DAW is, and clicks inside the field that has the keys.
// What was typed is read back where it ends up: the e-mail in the user settings, both fields in
// the sign-in the stand-in web service receives on Connect. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/HeadlessHostRun.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/SlowBuild.h"
#include "helpers/WebServiceStandIn.h"
#include "helpers/WindowDisplay.h"
#include "settings/Paths.h"

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace tessivar::test;

namespace
{
// Where the top panel lays out its fields and button (window coordinates: the editor fills the
// host's window from its top left).
const juce::Rectangle<int> emailField (100, 15, 170, 20), passwordField (100, 45, 170, 20), connectButton (381, 75, 120, 20);
const juce::Point<int> emptySpot (600, 400);

/** The headless host with the plug-in's window open until the test is done with it. */
class TypingHost
{
public:
    explicit TypingHost (const juce::String& screenshotName)
        : png (windowCheckFolder().getChildFile (screenshotName + ".png")),
          endFile (juce::File::createTempFile ("end-when"))
    {
        png.deleteFile();
        endFile.deleteFile();
        run = std::async (std::launch::async, [this] {
            return runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                    { "--plugin", TESSIVAR_VST3_BUNDLE, "--window", "--screenshot", png.getFullPathName(),
                                      "--signal", "sine:440:0.1", "--seconds", "1", "--realtime", "--end-when",
                                      endFile.getFullPathName() },
                                    scaledMs (180000), HostDisplay::keep);
        });
        window = findWindow ("Tessivar");
        if (window.isNotEmpty())
            pid = runXdotool ({ "getwindowpid", window }).output.getIntValue();
        juce::Thread::sleep (500); // the plug-in's view is embedded just after the window maps
    }

    ~TypingHost()
    {
        if (pid > 0)
            ::kill (pid, SIGCONT);
        if (run.valid())
            finish();
    }

    bool isUp() const { return window.isNotEmpty() && pid > 0; }

    void click (juce::Point<int> p)
    {
        EXPECT_TRUE (clickInWindow (window, p)) << p.toString();
        runXdotool ({ "sleep", "0.4" });
    }

    void doubleClick (juce::Point<int> p)
    {
        EXPECT_TRUE (activateWindow (window));
        runXdotool ({ "mousemove", "--sync", "--window", window, juce::String (p.x), juce::String (p.y), "sleep", "0.2" });
        runXdotool ({ "click", "--repeat", "2", "--delay", "80", "1" });
        runXdotool ({ "sleep", "0.4" });
    }

    void type (const juce::String& text)
    {
        // xdotool's "type" takes every argument after it as text: a run of its own.
        const auto r = runXdotool ({ "type", "--delay", "20", text }, scaledMs (20000));
        EXPECT_EQ (r.exitCode, 0) << text << ": " << r.output;
        runXdotool ({ "sleep", "0.3" });
    }

    /** Clicks at p and types `text` while the host's process is held for `holdMs` from just before
        the click: the click, the window manager's focus change and the first keys queue up and
        reach the plug-in together once it runs again. False when the typing began only after the
        hold (a stalled machine): the case did not happen as asked. */
    bool clickAndTypeWhileHeld (juce::Point<int> p, const juce::String& text, int holdMs)
    {
        EXPECT_TRUE (activateWindow (window));
        runXdotool ({ "mousemove", "--sync", "--window", window, juce::String (p.x), juce::String (p.y), "sleep", "0.2" });

        ::kill (pid, SIGSTOP);
        const auto stopped = std::chrono::steady_clock::now();
        std::thread resume ([&] {
            std::this_thread::sleep_until (stopped + std::chrono::milliseconds (holdMs));
            ::kill (pid, SIGCONT);
        });
        runXdotool ({ "click", "1" });
        const bool typedWhileHeld = std::chrono::steady_clock::now() < stopped + std::chrono::milliseconds (holdMs);
        const auto r = runXdotool ({ "type", "--delay", "20", text }, scaledMs (20000));
        resume.join();
        EXPECT_EQ (r.exitCode, 0) << text << ": " << r.output;
        runXdotool ({ "sleep", "0.4" });
        return typedWhileHeld;
    }

    /** Lets the host close its window (after its screenshot) and waits for it to end. */
    HostRun finish()
    {
        endFile.create();
        auto result = run.get();
        endFile.deleteFile();
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.assertionSeen) << result.output;
        return result;
    }

    juce::File png;

private:
    juce::File endFile;
    std::future<HostRun> run;
    juce::String window;
    int pid = 0;
};

/** The stand-in web service, trusted, answering every sign-in; empty `why` when it runs. */
struct SignInWitness
{
    SignInWitness()
    {
        if (! WebServiceStandIn::ensureTrustedCa (why))
            return;
        web = std::make_unique<WebServiceStandIn> (R"({"auth_reply": "ok"})");
        if (! web->isRunning())
            why = "the stand-in web service did not start";
        else
            web->writeServiceConfig();
    }

    /** The e-mail and password of the first sign-in ("e-mail:password"), waiting for it. */
    juce::String credentials() const
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledMs (20000);
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            for (const auto& c : web->connections())
            {
                const auto header = c["authorization"].toString();
                if (header.startsWith ("Basic "))
                {
                    juce::MemoryOutputStream decoded;
                    juce::Base64::convertFromBase64 (decoded, header.fromFirstOccurrenceOf ("Basic ", false, false));
                    return decoded.toString();
                }
            }
            juce::Thread::sleep (50);
        }
        return "(no sign-in)";
    }

    std::string why;
    std::unique_ptr<WebServiceStandIn> web;
};

juce::String savedEmail()
{
    const auto settings = juce::XmlDocument::parse (Paths::getUserSettingsFile());
    const auto* values = settings != nullptr ? settings->getChildByName ("settings") : nullptr;
    return values != nullptr ? values->getStringAttribute ("email") : "(no settings)";
}

/** The password in no file of the user's, in clear or in Base64. */
void expectInNoFile (const juce::String& password)
{
    const auto encoded = juce::Base64::toBase64 (password);
    for (const auto& entry : juce::RangedDirectoryIterator (Paths::getUserSettingsFile().getParentDirectory(), true, "*",
                                                            juce::File::findFiles))
    {
        const auto text = entry.getFile().loadFileAsString();
        EXPECT_FALSE (text.contains (password) || text.contains (encoded)) << entry.getFile().getFullPathName();
    }
}

/** Where a click lands between characters `index - 1` and `index` of a field's text as the
    top panel's fields draw it (12-point font, left-aligned after the border and indent). */
juce::Point<int> betweenChars (juce::Rectangle<int> field, const juce::String& text, int index)
{
    const float x = (float) field.getX() + 5.0f + juce::Font (12.0f).getStringWidthFloat (text.substring (0, index));
    return { juce::roundToInt (x), field.getCentreY() };
}

struct HeldCase
{
    int holdMs;
    bool emailFirst;
};

void PrintTo (const HeldCase& c, std::ostream* os) { *os << c.holdMs << "ms_" << (c.emailFirst ? "email_first" : "password_first"); }

class HostHeldTypingWindowTest : public testing::TestWithParam<HeldCase>
{
};
} // namespace

// One field typed into, then the other clicked and typed into while the host is held from just
// before the click until the typing has begun: every key reaches the field clicked last, the
// e-mail is saved as typed and the password reaches the sign-in and, before it, no file. A stall that made
// the typing begin only after the hold plays the case again.
TEST_P (HostHeldTypingWindowTest, EveryKeyReachesTheClickedField)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    NoSecretService noStore;
    SignInWitness witness;
    if (! witness.why.empty())
        GTEST_SKIP() << witness.why;
    const auto [holdMs, emailFirst] = GetParam();
    // Each text takes longer to type than the longest hold, so that keys come after the held ones.
    const juce::String email ("held.user.of.the.plugin@example.org"), password ("e2e-secret-7x-and-some-more-keys");

    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        Paths::getUserSettingsFile().deleteFile();
        TypingHost host ("typing-held-" + juce::String (holdMs) + (emailFirst ? "-email-first" : "-password-first"));
        ASSERT_TRUE (host.isUp()) << "the host's window never showed";

        const auto first = emailFirst ? emailField : passwordField;
        const auto second = emailFirst ? passwordField : emailField;
        host.click (first.getCentre());
        host.type (emailFirst ? email : password);
        const bool held = host.clickAndTypeWhileHeld (second.getCentre(), emailFirst ? password : email, holdMs);
        host.click (emptySpot); // the e-mail field saves what it holds when it loses the keys
        const auto saved = savedEmail();
        expectInNoFile (password);
        host.click (connectButton.getCentre());
        const auto signedIn = witness.credentials();
        host.finish();
        if (! held && attempt < 3)
        {
            std::cout << "stall: the typing began only after the host's hold of " << holdMs << " ms; playing the case again" << std::endl;
            continue;
        }
        EXPECT_TRUE (held) << "the typing began after the hold on every try";
        EXPECT_EQ (saved, email) << "see " << host.png.getFullPathName();
        EXPECT_EQ (signedIn, email + ":" + password) << "see " << host.png.getFullPathName();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P (HostTyping, HostHeldTypingWindowTest,
                          testing::Values (HeldCase { 150, true }, HeldCase { 150, false }, HeldCase { 300, true },
                                           HeldCase { 300, false }));

// Clicks inside the field that already has the keys, as a user fixes a typo: a single click
// places the caret where clicked and a key goes in there; a double-click selects the word under
// it and a key replaces that word alone; a click into the password field while typing it loses
// nothing typed before. (Only a real focus change selects a field's whole text.) The password is
// in no file until Connect: without a secret store the sign-in then keeps it in the settings.
TEST (HostTypingWindowTest, ClicksInsideTheFieldWithTheKeysPlaceTheCaret)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    NoSecretService noStore;
    SignInWitness witness;
    if (! witness.why.empty())
        GTEST_SKIP() << witness.why;
    Paths::getUserSettingsFile().deleteFile();
    TypingHost host ("typing-inside-fields");
    ASSERT_TRUE (host.isUp()) << "the host's window never showed";

    const juce::String typed ("ann.bbbb@example.org");
    host.click (emailField.getCentre());
    host.type (typed);
    // Between "ann.bb" and "bb@...", then inside "example". (Small letters: xdotool's capitals
    // arrive as small letters on the test display.)
    host.click (betweenChars (emailField, typed, 6));
    host.type ("q");
    host.doubleClick (betweenChars (emailField, "ann.bbqbb@example.org", 13));
    host.type ("z");

    host.click (passwordField.getCentre());
    host.type ("abc123");
    host.click ({ passwordField.getRight() - 10, passwordField.getCentreY() }); // after the last dot
    host.type ("xyz789");
    host.click (emptySpot);
    const auto email = savedEmail();
    expectInNoFile ("abc123xyz789");
    host.click (connectButton.getCentre());
    const auto signedIn = witness.credentials();
    host.finish();

    // The click may fall a character either side of the one aimed at, as fonts differ.
    const int q = email.indexOfChar ('q');
    EXPECT_TRUE (q >= 5 && q <= 7 && email.removeCharacters ("q").replace ("@z.", "@example.") == typed)
        << email << "; see " << host.png.getFullPathName();
    EXPECT_TRUE (email.endsWith ("@z.org")) << email << ": the double-click and key replace the word alone";
    EXPECT_EQ (signedIn, email + ":abc123xyz789") << "see " << host.png.getFullPathName();
}
