#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/ReadOnlyFolder.h"
#include "helpers/RiffWave.h"
#include "helpers/ServerSession.h"
#include "helpers/WavFixtures.h"
#include "offline/Offline.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessivar::test
{
/** Batch runs against the stand-in audio server: a connected Session on a 48 kHz stereo host, a
    folder of input files of the test's, and the (temporary) desktop emptied as the default
    output folder. The stand-in writes what it sent for each result beside its uploads; sent()
    reads it back. Owned by one test; the server stops with it. */
struct BatchRoad
{
    BatchRoad()
        : uploads (fresh ("batch-uploads")), inputs (fresh ("batch-inputs")),
          desktop (juce::File::getSpecialLocation (juce::File::userDesktopDirectory)),
          s ({ "--offline-dir", uploads.getFullPathName().toStdString(), "--offline-answer-ms", "20" })
    {
        desktop.deleteRecursively();
        desktop.createDirectory();
        s.session.offline.addActionListener (&texts);
        s.session.setHostSettings (48000.0, 512, 2, 2);
        connected = s.connect();
        s.session.reset (true);
    }

    ~BatchRoad()
    {
        if (guard != nullptr)
            writable();
        s.session.offline.removeActionListener (&texts);
        s.disconnect();
    }

    static juce::File fresh (const juce::String& name)
    {
        auto f = juce::File (juce::String (std::getenv ("TMPDIR"))).getChildFile (name);
        f.deleteRecursively();
        f.createDirectory();
        return f;
    }

    /** An input file: "bad…" is not a wave file, "mono…" is mono, anything else stereo; 48 kHz,
        24-bit, 20000 frames and a few more per character of the name. */
    juce::File input (const juce::String& name)
    {
        const auto f = inputs.getChildFile (name + ".wav");
        if (! f.exists())
        {
            if (name.startsWith ("bad"))
                f.replaceWithText ("not a wave file");
            else
                makeWav (f, name.startsWith ("mono") ? 1 : 2, 48000.0, 24, 20000 + 37 * name.length(),
                         (unsigned) name.hashCode());
        }
        return f;
    }

    /** What the stand-in sent for the connection's n-th result. */
    RiffWave sent (int n, int client = 1) const
    {
        s.server.waitForRecord ({ "\"type\":\"OFFLINE_RESULT_END\"", "\"result\":" + std::to_string (n) + "," }, 1,
                                std::chrono::seconds (10));
        return RiffWave::read (uploads.getChildFile ("result-" + juce::String (client) + "-" + juce::String (n) + ".wav"));
    }

    /** The statuses of the batch list, copied under its lock. */
    std::vector<int> statuses()
    {
        const juce::ScopedLock sl (s.session.offline.batchLock);
        std::vector<int> out;
        for (const auto& item : s.session.offline.batchFiles)
            out.push_back (item.status);
        return out;
    }

    /** Waits until no run is going and the Session thread has done what it was given. */
    bool waitForEnd (int timeoutMs = scaledMs (60000))
    {
        const bool ended = pumpUntil ([&] { return s.session.offline.batchState.load() != 2; }, timeoutMs);
        s.drain();
        pumpUntil ([] { return false; }, 30);
        return ended;
    }

    /** The wave files in the desktop folder, by name. */
    juce::StringArray desktopWaves() const
    {
        juce::StringArray names;
        for (const auto& f : desktop.findChildFiles (juce::File::findFiles, false, "*.wav"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    /** Makes the folder read-only for the thread "Session", which writes the results, until the
        fixture goes or writable() is called. */
    bool readOnlyForSession (const juce::File& folder)
    {
        bool ok = false;
        s.session.post ([this, folder, &ok] {
            guard = std::make_unique<ReadOnlyFolder> (folder);
            ok = guard->ok();
        });
        s.drain();
        return ok;
    }

    void writable()
    {
        s.session.post ([this] { guard.reset(); });
        s.drain();
    }

    juce::File uploads, inputs, desktop;
    BroadcastLog texts;
    ServerSession s;
    bool connected = false;
    std::unique_ptr<ReadOnlyFolder> guard; // made and dropped on the Session thread
};
} // namespace tessivar::test
