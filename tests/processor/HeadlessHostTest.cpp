#include <gtest/gtest.h>

#include "helpers/AudioServerProcess.h"
#include "helpers/HeadlessHostRun.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SignedInUser.h"
#include "helpers/SettingsFixture.h"
#include "helpers/WebServiceStandIn.h"
#include "processor/MainProcessor.h"
#include "processor/ProcessorTexts.h"
#include "session/Session.h"
#include "settings/UserSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <random>

// The built bundle, exercised through the headless host exactly as a host would load it.
#if defined(TESSIVAR_HEADLESS_HOST) && defined(TESSIVAR_VST3_BUNDLE)

namespace
{
using tessivar::test::HostRun;
using tessivar::test::runHeadlessHost;

/** True when a block or a state that the host stamped fresh had already aged past a fresh
    state's limit by the time the plug-in had it: a slow build on a busy machine can take that
    long, and then the run cannot show what a fresh block does. */
bool agedOnTheWay (const HostRun& run)
{
    for (const auto& r : run.all ("state"))
        if (r["action"] == "chunk-restored")
            return ! Session::isFreshStateAge (r["restored-after-ms"].getLargeIntValue());
    const auto stamped = run.all ("fresh-state");
    return ! stamped.empty() && ! Session::isFreshStateAge (stamped.front()["restored-after-ms"].getLargeIntValue());
}

class HeadlessHostTest : public tessivar::test::SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp(); // no settings, service or keyring entry of an earlier test
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getNonexistentChildFile ("tessivar-host-test", "", false);
        ASSERT_TRUE (folder.createDirectory());

        // The plug-in in the host reads the test's own settings: a 150 ms buffering delay, and a
        // web service that never leaves the machine.
        tessivar::test::keepWebServiceLocal();
        UserSettings settings;
        settings.setSetting ("delaySize", (int) UserSettings::delay150ms);
        settings.saveFile();
    }

    void TearDown() override
    {
        folder.deleteRecursively();
        SettingsFixture::TearDown();
    }

    static HostRun host (juce::StringArray args)
    {
        args.insert (0, "--plugin");
        args.insert (1, TESSIVAR_VST3_BUNDLE);
        auto run = runHeadlessHost (TESSIVAR_HEADLESS_HOST, args);
        EXPECT_FALSE (run.assertionSeen) << run.output;
        return run;
    }

    /** A run that hands the plug-in a rack in a state stamped fresh: one whose state aged past
        the fresh limit on the way says so and is made again, up to three times, as a busy
        machine can hold the host that long. */
    static HostRun hostFresh (const juce::StringArray& args)
    {
        HostRun run;
        for (int attempt = 1; attempt <= 3; ++attempt)
        {
            run = host (args);
            if (! agedOnTheWay (run))
                break;
            std::cout << "[ NOTE ] the fresh state aged on the way in try " << attempt << ": played again\n";
        }
        return run;
    }

    /** Writes seeded noise as a 32-bit float WAV (exact round trip). */
    juce::AudioBuffer<float> writeNoise (const juce::File& file, int channels, int samples, double rate)
    {
        std::mt19937 rng (1234);
        std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, dist (rng));

        juce::WavAudioFormat wav;
        file.deleteFile();
        auto stream = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned) channels, 32, {}, 0));
        if (writer != nullptr)
        {
            stream.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        }
        return buffer;
    }

    static juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
        return buffer;
    }

    /** Has the plug-in in the host write its log to a file of its own in the test's folder. */
    juce::File logToFile()
    {
        const auto log = folder.getChildFile ("plugin-log.txt");
        UserSettings settings;
        settings.setSetting ("logToFile", "yes");
        settings.setSetting ("logFileName", log.getFullPathName());
        settings.saveFile();
        return log;
    }

    juce::File folder;
};

/** A plug-in state block as the plug-in writes it, opened as XML. */
std::unique_ptr<juce::XmlElement> blockXml (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

int countChildren (const juce::XmlElement& xml, const char* tag)
{
    int n = 0;
    for (auto* child : xml.getChildWithTagNameIterator (tag))
        n += child != nullptr ? 1 : 0;
    return n;
}

/** The value of every parameter that a run showed, by index. */
std::vector<juce::String> shownValues (const HostRun& run, const char* field = "value")
{
    std::vector<juce::String> values;
    for (const auto& p : run.all ("value"))
        values.push_back (p[field]);
    return values;
}

/** The rack rows that a run showed, as "L:R,L:R". */
juce::String shownRack (const HostRun& run)
{
    juce::StringArray rows;
    for (const auto& pos : run.all ("rack-pos"))
        rows.add (pos["left"] + ":" + pos["right"]);
    return rows.joinIntoString (",");
}

/** The id under which the VST3 wrapper exposes a parameter of ours: its id's hash, top bit clear. */
juce::String vst3IdOf (const juce::String& parameterId)
{
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffffu);
}
} // namespace

TEST_F (HeadlessHostTest, LoadsWithoutDisplayAndListsParametersWithBypassLast)
{
    const auto run = host ({ "--list" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    ASSERT_EQ (run.all ("done").size(), 1u) << run.output;

    const auto plugin = run.first ("plugin");
    EXPECT_EQ (plugin["name"], "Tessivar");
    EXPECT_EQ (plugin["vendor"], "Morlade");
    EXPECT_EQ (plugin["version"], "6.0.4");
    EXPECT_EQ (plugin["category"], "Fx|EQ|Mastering");
    EXPECT_EQ (plugin["instrument"], "0");

    // the class ids are those that hosts derive for the VST3 version of a VST2 plug-in: "VST" plus
    // 'T' (processor) or 'E' (controller), the VST2 id "Mrld", then the lower-case name
    const auto classes = run.all ("class");
    ASSERT_EQ (classes.size(), 2u) << run.output;
    EXPECT_EQ (classes[0]["category"], "Audio Module Class");
    EXPECT_EQ (classes[0]["cid"], "5653544D726C64746573736976617200");
    EXPECT_EQ (classes[1]["category"], "Component Controller Class");
    EXPECT_EQ (classes[1]["cid"], "5653454D726C64746573736976617200");

    const auto buses = run.all ("bus");
    ASSERT_EQ (buses.size(), 2u);
    EXPECT_EQ (buses[0]["name"], "Input");
    EXPECT_EQ (buses[1]["name"], "Output");
    for (const auto& bus : buses)
    {
        EXPECT_EQ (bus["layout"], "stereo");
        EXPECT_EQ (bus["enabled"], "1");
    }

    // VST3 hosts switch buses on and off themselves, so through the bundle only the channel sets
    // of enabled buses can be refused
    for (const auto& layout : run.all ("layout"))
    {
        const auto pair = layout["in"] + "/" + layout["out"];
        SCOPED_TRACE (pair);
        if (pair == "mono/mono" || pair == "mono/stereo" || pair == "stereo/stereo")
        {
            EXPECT_EQ (layout["supported"], "1");
        }
        else if (layout["in"] != "disabled" && layout["out"] != "disabled")
        {
            EXPECT_EQ (layout["supported"], "0");
        }
    }

    // our parameters in the processor's order, each with its id, range and default; then the
    // wrapper's own bypass parameter
    MainProcessor reference;
    const auto& ours = reference.getParameters();
    const auto params = run.all ("parameter");
    ASSERT_EQ (params.size(), (size_t) ours.size() + 1);

    for (int i = 0; i < ours.size(); ++i)
    {
        const auto* expected = ours[i];
        const auto& listed = params[(size_t) i];
        SCOPED_TRACE (expected->getName (1024));
        EXPECT_EQ (listed["index"], juce::String (i));
        EXPECT_EQ (listed["name"], expected->getName (1024));
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (expected))
        {
            EXPECT_EQ (listed["id"], vst3IdOf (withId->getParameterID()));
        }
        EXPECT_EQ (listed["min"], expected->getText (0.0f, 1024));
        EXPECT_EQ (listed["max"], expected->getText (1.0f, 1024));
        EXPECT_EQ (listed["default"], expected->getText (expected->getDefaultValue(), 1024));
        EXPECT_EQ (listed["bypass"], "0");
    }

    const auto& bypass = params.back();
    EXPECT_EQ (bypass["name"], "Bypass");
    EXPECT_EQ (bypass["bypass"], "1");
    EXPECT_EQ (bypass["id"], juce::String ((juce::uint32) 0x62797073u)); // 'byps'
}

TEST_F (HeadlessHostTest, PlaysAFileDelayedByExactlyTheReportedLatency)
{
    struct Case
    {
        const char* name;
        const char* layout;
        int fileChannels;
        double rate;
        const char* block;
        juce::StringArray extra;
    };
    const Case cases[] = {
        { "stereo, 512", "stereo/stereo", 2, 48000.0, "512", {} },
        { "mono to stereo, 100, bypassed", "mono/stereo", 1, 44100.0, "100", { "--bypass", "on" } },
        { "mono, 37, bypass and transport script", "mono/mono", 1, 48000.0, "37",
          { "--bypass", "5000:on,9000:off", "--transport", "0:play@96000,7000:stop,8000:play" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto in = folder.getChildFile ("in.wav");
        const auto out = folder.getChildFile ("out.wav");
        const int length = 12000;
        const auto input = writeNoise (in, c.fileChannels, length, c.rate);

        juce::StringArray args { "--input", in.getFullPathName(), "--output", out.getFullPathName(),
                                 "--layout", c.layout, "--block", c.block };
        args.addArray (c.extra);
        const auto run = host (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto prepared = run.first ("prepared");
        const int latency = prepared["latency"].getIntValue();
        EXPECT_EQ (latency, juce::roundToInt (c.rate * 0.150));
        EXPECT_EQ (run.first ("played")["latency"], prepared["latency"]) << "latency changed while playing";
        // The per-block times come in order and are times of real calls.
        const auto played = run.first ("played");
        const double times[] = { played["block_us_min"].getDoubleValue(), played["block_us_median"].getDoubleValue(),
                                 played["block_us_p99"].getDoubleValue(), played["block_us_max"].getDoubleValue() };
        EXPECT_GT (times[0], 0.0) << played["block_us_min"];
        EXPECT_TRUE (std::is_sorted (std::begin (times), std::end (times))) << times[0] << " " << times[1] << " " << times[2] << " " << times[3];
        const double copyMedian = played["copy_us_median"].getDoubleValue(), copyP99 = played["copy_us_p99"].getDoubleValue();
        EXPECT_TRUE (copyMedian >= 0.0 && copyMedian <= copyP99) << played["copy_us_median"] << " " << played["copy_us_p99"];

        double rate = 0.0;
        const auto output = readWav (out, rate);
        EXPECT_EQ (rate, c.rate);
        const int outputs = juce::String (c.layout).endsWith ("stereo") ? 2 : 1;
        ASSERT_EQ (output.getNumChannels(), outputs);
        ASSERT_EQ (output.getNumSamples(), length + latency);

        for (int ch = 0; ch < outputs; ++ch)
        {
            SCOPED_TRACE (ch);
            const int source = std::min (ch, c.fileChannels - 1);
            // After a playback stop the output is muted for twice the buffering delay of wall
            // time: from the block that saw the stop, a sample is either silent or the input.
            const int blockSize = juce::String (c.block).getIntValue();
            const int stopAt = c.extra.contains ("--transport") ? 7000 / blockSize * blockSize : output.getNumSamples();
            int mismatches = 0;
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const float expected = i < latency ? 0.0f : input.getSample (source, i - latency);
                const float got = output.getSample (ch, i);
                mismatches += got != expected && (i < stopAt || got != 0.0f) ? 1 : 0;
            }
            EXPECT_EQ (mismatches, 0);
        }

        if (c.extra.contains ("--transport"))
        {
            const auto transport = run.all ("transport");
            ASSERT_EQ (transport.size(), 3u);
            EXPECT_EQ (transport[0]["position"], "96000");
            EXPECT_EQ (transport[1]["playing"], "0");
            EXPECT_EQ (transport[2]["playing"], "1");
            EXPECT_EQ (run.all ("bypass").size(), 2u);
        }
    }
}

TEST_F (HeadlessHostTest, PacesBlocksInRealTimeOnRequest)
{
    const auto run = host ({ "--signal", "sine:440:0.5", "--seconds", "0.3", "--tail", "0", "--realtime" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_GE (run.first ("played")["seconds"].getDoubleValue(), 0.28);
}

TEST_F (HeadlessHostTest, StateSavedByOneRunIsRestoredByTheNext)
{
    const auto state = folder.getChildFile ("state.bin");
    MainProcessor reference;
    juce::StringArray setArgs { "--set", "Bypass=norm:1" };
    juce::String probeName;
    if (! reference.getParameters().isEmpty())
    {
        probeName = reference.getParameters()[0]->getName (1024);
        setArgs.addArray ({ "--set", "0=norm:1" });
    }
    setArgs.addArray ({ "--save-state", state.getFullPathName() });

    const auto save = host (setArgs);
    ASSERT_EQ (save.exitCode, 0) << save.output;
    EXPECT_EQ (save.first ("state")["action"], "saved");
    ASSERT_TRUE (state.existsAsFile());

    const auto restore = host ({ "--load-state", state.getFullPathName(), "--show-state" });
    ASSERT_EQ (restore.exitCode, 0) << restore.output;
    EXPECT_EQ (restore.first ("state")["action"], "restored");
    const auto params = restore.all ("value");
    ASSERT_FALSE (params.empty());
    EXPECT_EQ (params.back()["value"], "1") << "bypass";
    if (probeName.isNotEmpty())
    {
        EXPECT_EQ (params.front()["value"], "1") << probeName;
    }
}

TEST_F (HeadlessHostTest, RefusesBadInputWithAnErrorLine)
{
    const auto notWav = folder.getChildFile ("text.wav");
    ASSERT_TRUE (notWav.replaceWithText ("this is no wave file"));

    struct Case
    {
        const char* name;
        juce::StringArray args;
        bool withPlugin;
    };
    const Case cases[] = {
        { "missing bundle", { "--plugin", folder.getChildFile ("none.vst3").getFullPathName(), "--list" }, false },
        { "not a bundle", { "--plugin", notWav.getFullPathName(), "--list" }, false },
        { "unknown option", { "--frobnicate" }, true },
        { "input not a WAV", { "--input", notWav.getFullPathName() }, true },
        { "refused layout", { "--layout", "stereo/mono" }, true },
        { "unknown parameter", { "--set", "No Such Parameter=1" }, true },
        { "unknown signal", { "--signal", "chirp" }, true },
        { "bad transport", { "--signal", "silence", "--transport", "x:play" }, true },
        { "missing state file", { "--load-state", folder.getChildFile ("none.bin").getFullPathName() }, true },
        { "missing chunk file", { "--load-chunk", folder.getChildFile ("none.bin").getFullPathName() }, true },
        { "chunk age of a chunk that does not parse", { "--load-chunk", notWav.getFullPathName(), "--chunk-age", "0" }, true },
        { "chunk age without a chunk", { "--chunk-age", "0" }, true },
        { "held start without a window", { "--signal", "silence", "--start-when", notWav.getFullPathName() }, true },
        { "held end without playback", { "--window", "--end-when", notWav.getFullPathName() }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto run = c.withPlugin ? host (c.args) : runHeadlessHost (TESSIVAR_HEADLESS_HOST, c.args);
        EXPECT_NE (run.exitCode, 0) << run.output;
        EXPECT_EQ (run.all ("error").size(), 1u) << run.output;
        EXPECT_TRUE (run.all ("done").empty());
    }
}

// One run sets parameters and a rack and saves the plug-in's block; the next restores it. A fresh
// block brings back the parameters and the rack and reconnects; an old one or one from the future
// brings back the parameters only; a damaged or foreign one is refused with a log line and
// changes nothing. However often it is saved, the tree holds one "settings".
TEST_F (HeadlessHostTest, SavedBlockComesBackByItsAgeAndIsRefusedWhenUnfit)
{
    const auto log = logToFile();
    const auto base = folder.getChildFile ("base.bin");
    MainProcessor reference;
    const int last = reference.getParameters().size() - 1;
    ASSERT_GE (last, 1);

    // two parameters away from their defaults
    const auto awayFromDefault = [&] (int index) {
        return juce::String (index) + "=norm:" + (reference.getParameters()[index]->getDefaultValue() < 0.5f ? "1" : "0");
    };
    const auto save = hostFresh ({ "--rack", "11:11,12:200", "--set", awayFromDefault (0), "--set", awayFromDefault (last),
                                   "--show-state", "--save-chunk", base.getFullPathName() });
    ASSERT_EQ (save.exitCode, 0) << save.output;
    EXPECT_EQ (shownRack (save), "11:11,12:200");
    const auto savedValues = shownValues (save);
    ASSERT_EQ (savedValues.size(), (size_t) last + 2); // and the host's bypass
    const auto defaults = shownValues (save, "default");
    EXPECT_NE (savedValues[0], defaults[0]);
    EXPECT_NE (savedValues[(size_t) last], defaults[(size_t) last]);

    auto xml = blockXml (base);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Tessivar");
    EXPECT_EQ (countChildren (*xml, "settings"), 1) << "shown and saved: two saves";

    // as if the saved instance was connected, with rack strip 1 selected
    xml->getChildByName ("settings")->setAttribute ("connected", 1);
    xml->getChildByName ("rack")->setAttribute ("selected", 1);
    const auto encode = [] (const juce::XmlElement& e) {
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (e, b);
        return b;
    };
    const auto edited = [&] (std::function<void (juce::XmlElement&)> edit) {
        juce::XmlElement copy (*xml);
        edit (copy);
        return encode (copy);
    };
    const auto good = encode (*xml);
    const juce::MemoryBlock truncated (good.getData(), good.getSize() / 2); // the stored length runs past the end

    enum Outcome { fresh, old, refused };
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        const char* age; // nullptr: the block's own time stamp
        Outcome outcome;
        juce::String logLine;
    };
    const Case cases[] = {
        { "fresh", good, "0", fresh, {} },
        { "400 ms old", good, "400", old, {} },
        { "from the future", good, "-3600000", old, ProcessorTexts::logStateFromFuture },
        { "other root", edited ([] (auto& e) { e.setTagName ("Ardentor"); }), "0", refused,
          juce::String (ProcessorTexts::logStateWrongRoot) + "\"Ardentor\"" },
        { "version below 6.0.0", edited ([] (auto& e) { e.getChildByName ("settings")->setAttribute ("version", 0x5ffff); }), "0",
          refused, juce::String (ProcessorTexts::logStateOldVersion) + "5ffff" },
        { "truncated", truncated, nullptr, refused, ProcessorTexts::logStateNotReadable },
    };

    const auto chunk = folder.getChildFile ("case.bin");
    const auto again = folder.getChildFile ("again.bin");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (chunk.replaceWithData (c.block.getData(), c.block.getSize()));
        log.deleteFile();
        juce::StringArray args { "--load-chunk", chunk.getFullPathName(), "--show-state", "--save-chunk", again.getFullPathName() };
        if (c.outcome != refused) // long enough for a sign-in attempt to show in the log
            args.addArray ({ "--signal", "silence", "--seconds", "0.3", "--realtime", "--tail", "0" });
        if (c.age != nullptr)
            args.addArray ({ "--chunk-age", c.age });
        const auto run = host (args);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto logText = log.loadFileAsString();
        if (c.outcome == fresh && agedOnTheWay (run))
        {
            std::cout << "[ NOTE ] the fresh case was restored too late to be judged\n";
            continue;
        }

        const auto values = shownValues (run);
        ASSERT_EQ (values.size(), savedValues.size());
        if (c.outcome == refused)
        {
            EXPECT_EQ (values, shownValues (run, "default"));
        }
        else
        {
            EXPECT_EQ (values, savedValues);
        }

        const auto tree = run.first ("tree");
        EXPECT_EQ (tree["rack"], c.outcome == refused ? "0" : "1");
        EXPECT_EQ (shownRack (run), c.outcome == fresh ? "11:11,12:200" : "");
        if (c.outcome != refused)
        {
            EXPECT_EQ (tree["selected"], "1");
        }
        const auto resaved = blockXml (again);
        ASSERT_NE (resaved, nullptr);
        EXPECT_EQ (countChildren (*resaved, "settings"), 1);
        EXPECT_EQ (resaved->getChildByName ("settings")->getIntAttribute ("version"), 0x60004);

        EXPECT_EQ (logText.contains (" authenticating..."), c.outcome == fresh) << logText;
        if (c.logLine.isNotEmpty())
        {
            EXPECT_TRUE (logText.contains (c.logLine)) << logText;
        }
        EXPECT_FALSE (logText.contains (" exception")) << logText;
    }
}

// A host that re-creates a running instance gets it back on the same server of the list.
TEST_F (HeadlessHostTest, FreshBlockReconnectsToTheSavedServer)
{
    tessivar::test::SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    // The list: the maker's server and the first partner's, each a stand-in of its own.
    tessivar::test::AudioServerProcess first ({ "--session" }), second ({ "--session" });
    const auto service = ServiceConfig::defaults();
    ASSERT_FALSE (service.partners.empty());
    const std::pair<juce::String, int> servers[] = { { service.maker.name, first.getPort() },
                                                     { service.partners.front().name, second.getPort() } };
    juce::StringArray lines;
    for (const auto& [name, port] : servers)
        lines.add ((name + ",127.0.0.1," + juce::String (port) + ",euphonix").quoted());
    const juce::String email = "state@example.org", password = "state-secret-1";
    tessivar::test::WebServiceStandIn web ("{\"accounts\": {\"" + email + "\": \"" + password + "\"}, \"server_replies\": [{\"lines\": ["
                                           + lines.joinIntoString (", ") + "]}]}");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();

    // The user of the host: signed in before (the password in the old field, which the plug-in
    // moves into the keyring), both stand-ins in the list, the log in the test's folder.
    const auto log = folder.getChildFile ("plugin-log.txt");
    juce::XmlElement user ("user");
    auto* settings = user.createNewChildElement ("settings");
    settings->setAttribute ("email", email);
    settings->setAttribute ("password", juce::Base64::toBase64 (password));
    settings->setAttribute ("delaySize", (int) UserSettings::delay150ms);
    settings->setAttribute ("server", 0);
    settings->setAttribute ("setServerAddr", "no");
    settings->setAttribute ("logToFile", "yes");
    settings->setAttribute ("logFileName", log.getFullPathName());
    settings->setAttribute ("enableIdleTimeout", "no");
    settings->setAttribute ("demoMode", "no");
    auto* listings = user.createNewChildElement ("serverListings");
    for (const auto& [name, port] : servers)
    {
        auto* info = listings->createNewChildElement ("serverInfo");
        info->setAttribute ("name", name);
        info->setAttribute ("ipAddr", "127.0.0.1");
        info->setAttribute ("port", port);
        info->setAttribute ("converter", "euphonix");
    }
    writeUserFile (user.toString());

    const auto connectedRecord = std::vector<std::string> { "\"type\":\"CONNECTED\"" };
    const auto block = folder.getChildFile ("running.bin");
    // Signing in and connecting take a few seconds on a loaded machine, more in a sanitizer build.
    const juce::String connectMs (tessivar::test::scaledMs (30000));
    const auto running = host ({ "--signal", "silence", "--seconds", "0.2", "--connect-server", "1", "--connect-timeout",
                                 connectMs, "--save-chunk", block.getFullPathName() });
    ASSERT_EQ (running.exitCode, 0) << running.output << log.loadFileAsString();
    ASSERT_EQ (second.waitForRecord (connectedRecord).size(), 1u);
    const auto saved = blockXml (block);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getChildByName ("settings")->getIntAttribute ("server"), 1);
    EXPECT_TRUE (saved->getChildByName ("settings")->getBoolAttribute ("connected"));

    const auto copy = host ({ "--load-chunk", block.getFullPathName(), "--chunk-age", "0", "--wait-connected", connectMs, "--show-state" });
    if (agedOnTheWay (copy))
        GTEST_SKIP() << "the block was restored too late to count as fresh";
    // Without the hundreds of parameter lines, so that whatever ended the run shows.
    juce::StringArray shown;
    for (const auto& line : juce::StringArray::fromLines (copy.output))
        if (! line.startsWith ("value\t"))
            shown.add (line);
    ASSERT_EQ (copy.exitCode, 0) << shown.joinIntoString ("\n") << log.loadFileAsString();
    EXPECT_EQ (copy.all ("connected").size(), 1u);
    EXPECT_EQ (copy.first ("tree-settings")["server"], "1");
    EXPECT_EQ (second.waitForRecord (connectedRecord, 2).size(), 2u);
    EXPECT_TRUE (first.recordLinesWith (connectedRecord).empty()) << "the other server of the list";
}

#endif
