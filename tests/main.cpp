// Test runner: every test process gets the JUCE message manager, its own temporary
// settings roots, and fails when a JUCE assertion fires anywhere in it.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "helpers/TestEnvironment.h"
#include "helpers/WebServiceStandIn.h"

namespace
{
/** Passes everything through to the real stream and remembers whether a JUCE assertion was logged. */
class AssertionWatch : public std::streambuf
{
public:
    explicit AssertionWatch (std::streambuf* target) : out (target) {}

    static std::atomic<bool> assertionSeen;

protected:
    int overflow (int ch) override
    {
        if (ch == EOF)
            return out->pubsync() == 0 ? 0 : EOF;
        note (static_cast<char> (ch));
        return out->sputc (static_cast<char> (ch));
    }

    std::streamsize xsputn (const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; ++i)
            note (s[i]);
        return out->sputn (s, n);
    }

    int sync() override { return out->pubsync(); }

private:
    void note (char c)
    {
        std::lock_guard<std::mutex> l (lock);
        if (c == '\n')
        {
            if (line.find ("JUCE Assertion failure") != std::string::npos)
                assertionSeen = true;
            line.clear();
        }
        else if (line.size() < 4096)
        {
            line.push_back (c);
        }
    }

    std::streambuf* out;
    std::mutex lock;
    std::string line;
};

std::atomic<bool> AssertionWatch::assertionSeen { false };
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    auto* original = std::cerr.rdbuf();
    AssertionWatch watch (original);
    std::cerr.rdbuf (&watch);

    int result = 0;
    {
        tessivar::test::TestEnvironment environment; // temporary user and machine roots, the display
        juce::ScopedJuceInitialiser_GUI juce;
        // The framework's first making of its desktop runs a child process (on Linux, to ask for
        // the desktop theme) whose pipe it closes twice. Made here, before any test has started a
        // thread, the second close cannot close a file that another thread has just opened.
        // Window suites run on the test display, so the desktop is made on it (the environment
        // pointed DISPLAY there; at no server in the plain run).
        juce::Desktop::getInstance();
        result = RUN_ALL_TESTS();
        // A test authority this run had the system trust leaves the system's store with it.
        if (! tessivar::test::WebServiceStandIn::releaseHeldCa())
        {
            std::cout << "The test certificate authority this run added is still in the system's store" << std::endl;
            result = 1;
        }
    }

    std::cerr.flush();
    std::cerr.rdbuf (original);
    if (AssertionWatch::assertionSeen)
    {
        std::cout << "A JUCE assertion failed during this run" << std::endl;
        result = 1;
    }
    return result;
}
