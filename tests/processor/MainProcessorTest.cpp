/*
 * Drives the plug-in's processor as a host would, without an editor or a network: bus layouts,
 * prepare and reset, audio blocks, and saved state. The usual path sets a delay on the Session,
 * picks a layout, prepares, reads the reported latency and compares the blocks that come back with
 * the input shifted by that latency. Resets are counted from log lines, so a changed log text
 * breaks those tests. The current logger is shared by the whole process, which makes the moment a
 * collector is created part of each test. State tests build small XML documents, wrap them in the
 * binary form a host hands back, and look at what reached the parameter tree.
 */
#include <gtest/gtest.h>

#include <functional>

#include "helpers/LogCapture.h"
#include "helpers/NoiseBuffer.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SessionTestAccess.h"
#include "processor/MainProcessor.h"

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <thread>

namespace
{
namespace vst2
{
#include "processor/vst2compat/pluginterfaces/vst2.x/vstfxstore.h"
}

using Set = juce::AudioChannelSet;
using tessivar::test::makeNoise;

/** A processor whose Session never fetches from the maker's web service. */
std::unique_ptr<MainProcessor> makeProcessor (juce::PluginHostType::HostType hostType = juce::PluginHostType::UnknownHost)
{
    // Comes before the construction, because the processor brings its Session with it and the
    // Session must find the local configuration already in place.
    tessivar::test::keepWebServiceLocal();
    return std::make_unique<MainProcessor> (hostType);
}

/** Collects the log lines written while it is the current logger. */
struct CollectingLogger final : juce::Logger
{
    // Installs itself for the whole process, so lines from other objects and threads land here
    // too. The destructor leaves no logger at all instead of putting back the earlier one, so a
    // collector's scope should cover all the logging a test wants to see.
    CollectingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CollectingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        // Log lines can come from a thread other than the test's, so adding and reading share this
        // lock.
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    /** The lines that begin with `prefix`. */
    juce::StringArray starting (const juce::String& prefix)
    {
        // The matches are copied under the lock and returned by value, so the caller can count or
        // join them while logging goes on. The prefix is compared exactly, including the space
        // that the processor's and Session's lines begin with.
        const juce::ScopedLock sl (lock);
        juce::StringArray result;
        for (const auto& line : lines)
            if (line.startsWith (prefix))
                result.add (line);
        return result;
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};

// Makes one bus in each direction. A disabled set still counts as a bus, one with no channels, so
// the bus counts match the processor's even in the disabled cases.
juce::AudioProcessor::BusesLayout makeLayout (const Set& in, const Set& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

// SetUp runs before each test body, so tests that construct a MainProcessor directly get the same
// local configuration as those that go through makeProcessor.
class ProcessorTest : public testing::Test
{
protected:
    void SetUp() override { tessivar::test::keepWebServiceLocal(); }
};

TEST_F (ProcessorTest, BusesAreInputAndOutputStereoEnabled)
{
    MainProcessor processor;
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
    // The flag means "input": the first call asks about adding an input bus, the second about
    // removing an output bus.
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));

    EXPECT_EQ (processor.getName(), "Tessivar");
    EXPECT_EQ (processor.getBypassParameter(), nullptr); // the wrapper adds its own
    EXPECT_FALSE (processor.acceptsMidi() || processor.producesMidi() || processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    // There is one program, so index 3 is out of range and must change nothing; the current
    // program is still 0 below. Names are likewise asked for inside and outside the range.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());
    EXPECT_EQ (processor.getParameterStore().state.getType().toString(), "Tessivar");
}

TEST_F (ProcessorTest, AcceptsExactlyTheLayoutTable)
{
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    // Four pairs pass: both disabled, mono to mono, mono to stereo, and stereo to stereo. The last
    // row has two channels each way, just like stereo, yet is refused: the channel types decide,
    // not their number.
    const Case cases[] = {
        { "disabled/disabled", Set::disabled(), Set::disabled(), true },
        { "mono/mono", Set::mono(), Set::mono(), true },
        { "mono/stereo", Set::mono(), Set::stereo(), true },
        { "stereo/stereo", Set::stereo(), Set::stereo(), true },
        { "stereo/mono", Set::stereo(), Set::mono(), false },
        { "disabled/stereo", Set::disabled(), Set::stereo(), false },
        { "disabled/mono", Set::disabled(), Set::mono(), false },
        { "stereo/disabled", Set::stereo(), Set::disabled(), false },
        { "mono/disabled", Set::mono(), Set::disabled(), false },
        { "LCR/LCR", Set::createLCR(), Set::createLCR(), false },
        { "stereo/quad", Set::stereo(), Set::quadraphonic(), false },
        { "5.1/5.1", Set::create5point1(), Set::create5point1(), false },
        { "discrete 2/2", Set::discreteChannels (2), Set::discreteChannels (2), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MainProcessor processor;
        const auto layout = makeLayout (c.in, c.out);
        // The query, the attempt to set and the layout afterwards must agree. No refused row
        // equals the layout a new processor starts with, so the last check also shows that a
        // refusal leaves the old layout alone.
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted);
        EXPECT_EQ (processor.setBusesLayout (layout), c.accepted);
        EXPECT_EQ (processor.getBusesLayout() == layout, c.accepted);
    }

    // a processor without any buses counts as disabled in both directions
    MainProcessor processor;
    // Asks the processor's own rule directly. JUCE's checkBusesLayoutSupported first compares the
    // bus counts and would turn down an empty layout before this rule was reached.
    EXPECT_TRUE (processor.isBusesLayoutSupported ({}));
}

TEST_F (ProcessorTest, WithoutInputChannelsOutputIsSilentAndTheSessionIsNotCalled)
{
    auto owned = makeProcessor();
    auto& processor = *owned;
    auto& session = processor.getSession();
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (Set::disabled(), Set::disabled())));
    processor.prepareToPlay (48000.0, 256);

    juce::MidiBuffer midi;
    for (const bool bypassed : { false, true })
    {
        SCOPED_TRACE (bypassed ? "bypassed" : "processing");
        // The buffer holds two channels of noise although the layout has none, so a processor that
        // merely returned early would leave the noise audible and fail.
        auto buffer = makeNoise (2, 256, 7);
        if (bypassed)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        // An empty range runs from 0 to 0, so equality means that every sample in the channel is
        // exactly zero.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            EXPECT_EQ (buffer.findMinMax (ch, 0, buffer.getNumSamples()), juce::Range<float>());
    }
    // Silence alone could also come from an empty delay line. The play-out count still at 0 after
    // both calls shows that the Session was not asked.
    EXPECT_EQ (SessionTestAccess::playoutCount (session), 0);

    // with input the Session gets every block and the host's bypass state
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    // Blocks are processed in place, so the buffer needs two channels for the stereo output even
    // though the input is mono.
    auto buffer = makeNoise (2, 256, 8);
    processor.processBlockBypassed (buffer, midi);
    EXPECT_EQ (SessionTestAccess::playoutCount (session), 256);
    EXPECT_EQ (buffer.findMinMax (0, 0, 256), juce::Range<float>()) << "the delay line starts silent";
    processor.processBlock (buffer, midi);
    EXPECT_EQ (SessionTestAccess::playoutCount (session), 512);
}

TEST_F (ProcessorTest, LifecycleCallsRebuildTheSessionWhichReportsTheLatency)
{
    auto owned = makeProcessor();
    auto& processor = *owned;
    auto& session = processor.getSession();
    // A delay of one second makes the expected latency equal the sample rate: 1.0 * 44100 = 44100
    // samples.
    session.setDelay (UserSettings::delay1000ms);

    CollectingLogger log;
    processor.prepareToPlay (44100.0, 128);
    processor.prepareToPlay (44100.0, 128);
    // The joined text must match in full, so it also rules out any further call whose line starts
    // the same way, such as a nested MainProcessor::reset.
    EXPECT_EQ (log.starting (" MainProcessor").joinIntoString ("|"), " MainProcessor::prepareToPlay| MainProcessor::prepareToPlay");
    // Two resets for two identical calls: unchanged settings are no reason to skip the rebuild.
    EXPECT_EQ (log.starting (" reset, samplesToBuffer: 44100, sampleRate: 44100").size(), 2);
    EXPECT_EQ (session.getSampleRate(), 44100.0);
    EXPECT_EQ (session.getBlockSize(), 128);
    EXPECT_EQ (session.getSamplesToBuffer(), 44100);
    EXPECT_EQ (processor.getLatencySamples(), 44100);
    EXPECT_EQ (SessionTestAccess::numChannels (session), std::make_pair (2, 2));

    // new channel counts keep the rate and block size
    ASSERT_TRUE (processor.setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    // The layout change alone has to bring the new counts to the Session; prepareToPlay is not
    // called again here.
    EXPECT_EQ (SessionTestAccess::numChannels (session), std::make_pair (1, 2));
    EXPECT_EQ (session.getSampleRate(), 44100.0);
    EXPECT_EQ (session.getBlockSize(), 128);
    EXPECT_EQ (processor.getLatencySamples(), 44100);

    // The layout change above may have logged resets of its own, so the count is taken just before
    // the release and must stay the same after it.
    const auto resets = log.starting (" reset, samplesToBuffer").size();
    processor.releaseResources();
    EXPECT_EQ (log.starting (" reset, samplesToBuffer").size(), resets);
}

TEST_F (ProcessorTest, ResetRebuildsTheSessionExceptInCubase)
{
    using H = juce::PluginHostType;
    const struct
    {
        H::HostType host;
        bool rebuilds;
    } cases[] = { { H::UnknownHost, true }, { H::SteinbergNuendo5, true }, { H::Reaper, true },
                  { H::SteinbergCubase10_5, false }, { H::SteinbergCubaseGeneric, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.host);
        auto processor = makeProcessor (c.host);
        CollectingLogger log;
        processor->reset();
        // The collector is created after the processor, so resets logged during construction are
        // not counted. What remains is the one rebuild of this call, or none.
        EXPECT_EQ (log.starting (" reset, samplesToBuffer").size(), c.rebuilds ? 1 : 0);
        // The call is logged for every host in the table, so where there is no rebuild it is the
        // processor that holds it back, not a call that failed to arrive.
        EXPECT_EQ (log.starting (" MainProcessor"), juce::StringArray (" MainProcessor::reset"));
    }
}

// In Cubase the latency of a reset reaches the host only after the next audio block.
TEST_F (ProcessorTest, CubaseHearsOfTheLatencyAfterTheNextBlock)
{
    auto processor = makeProcessor (juce::PluginHostType::SteinbergCubase10);
    const int before = processor->getLatencySamples(); // the settings' delay at the default rate
    processor->getSession().setDelay (UserSettings::delay150ms);
    // If the starting latency were already 7200, the final check would pass without any report
    // having arrived.
    ASSERT_NE (before, 7200);
    processor->prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor->getLatencySamples(), before);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // The report goes through the thread "Session" and reaches the processor on the message thread.
    for (int i = 0; i < 200 && processor->getLatencySamples() != 7200; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // 150 ms at 48000 Hz is 0.15 * 48000 = 7200 samples. The loop above runs the message queue for
    // up to 200 rounds of 10 ms, about two seconds, and stops as soon as the value arrives.
    EXPECT_EQ (processor->getLatencySamples(), 7200);
}

TEST_F (ProcessorTest, CubaseHostTypesAreExactlyTheCubaseVersions)
{
    using H = juce::PluginHostType;
    for (int t = H::UnknownHost; t <= H::WaveBurner; ++t)
    {
        const auto type = (H::HostType) t;
        SCOPED_TRACE (t);
        // Relies on the Cubase entries forming one unbroken run in JUCE's enum. An entry of
        // another host inserted into that run would make this expectation wrong, not necessarily
        // the processor.
        const bool expected = type >= H::SteinbergCubase4 && type <= H::SteinbergCubaseGeneric;
        EXPECT_EQ (MainProcessor::isCubaseHost (type), expected);
    }
    // These three are named one by one, so they hold without the enum's order: a bridged version
    // counts, while other hosts by the same maker do not.
    EXPECT_TRUE (MainProcessor::isCubaseHost (H::SteinbergCubase5Bridged));
    EXPECT_FALSE (MainProcessor::isCubaseHost (H::SteinbergNuendo5));
    EXPECT_FALSE (MainProcessor::isCubaseHost (H::SteinbergWavelabGeneric));
}

// Bypassed or not, the not-connected processor gives back its input delayed by the latency it
// reports; a mono input feeds both outputs.
TEST_F (ProcessorTest, OutputIsInputDelayedByReportedLatency)
{
    struct Case
    {
        const char* name;
        double rate;
        int block;
        Set in, out;
        bool bypassed;
        int expectedLatency;
    };
    // Each latency is 0.15 times the rate: 7200, 6615 and 14400 samples. No block size divides its
    // latency, so the first delayed sample falls inside a block; with blocks of 333, 7200 = 21 *
    // 333 + 207.
    const Case cases[] = {
        { "48k stereo bypassed", 48000.0, 512, Set::stereo(), Set::stereo(), true, 7200 },
        { "48k stereo", 48000.0, 333, Set::stereo(), Set::stereo(), false, 7200 },
        { "44.1k mono/stereo bypassed", 44100.0, 64, Set::mono(), Set::stereo(), true, 6615 },
        { "96k mono/mono", 96000.0, 1024, Set::mono(), Set::mono(), false, 14400 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MainProcessor processor;
        processor.getSession().setDelay (UserSettings::delay150ms);
        ASSERT_TRUE (processor.setBusesLayout (makeLayout (c.in, c.out)));
        processor.prepareToPlay (c.rate, c.block);
        const int latency = processor.getLatencySamples();
        EXPECT_EQ (latency, c.expectedLatency);

        const int ins = c.in.size();
        const int outs = c.out.size();
        // Runs past the latency so that real input comes back, and ends on a partial block. The
        // first case has 7200 + 1536 + 17 = 8753 samples: 17 blocks of 512 and a last one of 49.
        const int total = latency + 3 * c.block + 17;
        const auto input = makeNoise (ins, total, 42);
        juce::AudioBuffer<float> output (outs, total);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += c.block)
        {
            const int n = std::min (c.block, total - start);
            // Sized for the wider side, as input and output share the buffer. With mono in and
            // stereo out, channel 1 is not filled here, so the processor has to write it itself.
            juce::AudioBuffer<float> block (std::max (ins, outs), n);
            for (int ch = 0; ch < ins; ++ch)
                block.copyFrom (ch, 0, input, ch, start, n);
            if (c.bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            for (int ch = 0; ch < outs; ++ch)
                output.copyFrom (ch, start, block, ch, 0, n);
        }

        for (int ch = 0; ch < outs; ++ch)
        {
            SCOPED_TRACE (ch);
            // With a mono input, output channel 1 gives min (1, 0) = 0, so both outputs are
            // compared with the single input channel.
            const int source = std::min (ch, ins - 1);
            int mismatches = 0;
            for (int i = 0; i < total; ++i)
            {
                // With a latency of 7200, samples 0 to 7199 must be zero and sample 7200 must
                // equal input sample 0. The comparison is exact because a pure delay does no
                // arithmetic on the samples.
                const float expected = i < latency ? 0.0f : input.getSample (source, i - latency);
                mismatches += output.getSample (ch, i) != expected ? 1 : 0;
            }
            EXPECT_EQ (mismatches, 0);
        }
    }
}

TEST_F (ProcessorTest, TwoInstancesShareNothing)
{
    MainProcessor a, b;
    a.getSession().setDelay (UserSettings::delay150ms);
    b.getSession().setDelay (UserSettings::delay150ms);
    EXPECT_NE (&a.getParameterRegistry(), &b.getParameterRegistry());
    EXPECT_NE (&a.getParameterStore(), &b.getParameterStore());
    // Comparing two ValueTrees asks whether they refer to the same underlying node, not whether
    // their contents match, so two equal but separate trees pass.
    EXPECT_FALSE (a.getParameterStore().state == b.getParameterStore().state);

    // Different rates give different latencies for the same delay, so a Session shared by the two
    // would show up as a wrong number in one of them.
    a.prepareToPlay (44100.0, 256);
    b.prepareToPlay (96000.0, 256);
    EXPECT_EQ (a.getLatencySamples(), 6615);
    EXPECT_EQ (b.getLatencySamples(), 14400);

    // the state tree of one instance does not show in the other
    a.getParameterStore().state.setProperty ("probe", 1, nullptr);
    EXPECT_FALSE (b.getParameterStore().state.hasProperty ("probe"));

    const auto& paramsA = a.getParameters();
    const auto& paramsB = b.getParameters();
    ASSERT_EQ (paramsA.size(), 742) << "63 rack-slot parameters and 679 equipment parameters";
    ASSERT_EQ (paramsA.size(), paramsB.size());
    // Indexes 0 and 62 are the first and last of the 63 rack-slot parameters, which pins that
    // group to the front of the list.
    EXPECT_EQ (paramsA[0]->getName (100), "In/Out 0");
    EXPECT_EQ (paramsA[62]->getName (100), "Gain Link 8");

    // each registry points only at its own instance's parameters
    const auto& registryA = a.getParameterRegistry().getAllEquipParams();
    const auto& registryB = b.getParameterRegistry().getAllEquipParams();
    ASSERT_FALSE (registryA.empty());
    ASSERT_EQ (registryA.size(), registryB.size());
    for (const auto& [key, list] : registryA)
    {
        SCOPED_TRACE (key);
        const auto& other = b.getParameterRegistry().getEquipParams (key);
        ASSERT_EQ (list.size(), other.size());
        for (size_t i = 0; i < list.size(); ++i)
        {
            // Both directions are checked: each registry's pointers belong to its own processor,
            // and the same key and position stand for the same ID in both.
            EXPECT_TRUE (paramsA.contains (list[i]));
            EXPECT_TRUE (paramsB.contains (other[i]));
            EXPECT_EQ (list[i]->getParameterID(), other[i]->getParameterID());
        }
    }
    for (int i = 0; i < paramsA.size(); ++i)
    {
        EXPECT_NE (paramsA[i], paramsB[i]);
        // Moves the value to the end of the range farther from its default, so it is sure to
        // change: a default of 0.7 goes to 0, one of 0.3 goes to 1. The other instance must still
        // be at its default.
        paramsA[i]->setValueNotifyingHost (paramsA[i]->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ (paramsB[i]->getValue(), paramsB[i]->getDefaultValue()) << paramsB[i]->getName (100);
    }
}

// A block that meets a reset comes back silent; any other holds delayed input, never stale or
// freed memory, and the audio thread never waits for the reset.
TEST_F (ProcessorTest, ABlockThatMeetsAResetIsSilent)
{
    MainProcessor processor;
    auto& session = processor.getSession();
    session.setDelay (UserSettings::delay150ms);
    processor.prepareToPlay (48000.0, 256);

    // every block carries a single 1 at its start, so whatever comes back is 0 or 1
    std::atomic<bool> stop { false };
    // Atomic because the audio thread writes them while the main thread runs. badBlocks goes up
    // once for each sample that is neither 0 nor 1, and one is enough to fail.
    std::atomic<int> badBlocks { 0 }, blocks { 0 };
    // The thread uses this test's locals by reference, so it must be joined before they go. Don't
    // put an ASSERT between here and the join: it would return early and destroy a running
    // std::thread, which ends the whole program.
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        while (! stop)
        {
            // processBlock leaves its output in the block, so the input is made afresh every time.
            block.clear();
            block.setSample (0, 0, 1.0f);
            // Calls the Session directly, with the bypass flag set on every third block, so both
            // paths meet the resets.
            session.processBlock (block, (blocks % 3) == 0);
            ++blocks;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    if (const float v = block.getSample (ch, i); v != 0.0f && v != 1.0f)
                        ++badBlocks;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        // Even rounds use 44100 Hz and one input, odd rounds 48000 Hz and two, so the 150 ms delay
        // switches between 6615 and 7200 samples and the channel count changes with it. Each reset
        // thus needs storage of another shape while blocks keep coming.
        session.setHostSettings (i % 2 == 0 ? 44100.0 : 48000.0, 256, 1 + i % 2, 2);
        session.reset (true);
    }

    stop = true;
    audio.join();
    EXPECT_EQ (badBlocks, 0);
    // Without at least one processed block, the check for bad samples would pass having tested
    // nothing.
    EXPECT_GT (blocks, 0);
}

// The VST2-compatible state chunk that the VST3 wrapper writes is laid out as an fxBank whose
// opaque chunk starts at byte 160.
TEST_F (ProcessorTest, Vst2BankChunkLayout)
{
    // The offsets build on each other: 124 bytes from 32 lead to the size field at 156, and its
    // four bytes lead to the chunk at 160. Different packing or a changed field would shift the
    // data hosts have already saved.
    EXPECT_EQ (offsetof (vst2::fxBank, future), 32u);
    EXPECT_EQ (offsetof (vst2::fxBank, content.data.size), 156u);
    EXPECT_EQ (offsetof (vst2::fxBank, content.data.chunk), 160u);
    EXPECT_GE (sizeof (vst2::fxBank), 160u);
    EXPECT_EQ (offsetof (vst2::fxProgram, prgName), 28u);
    EXPECT_EQ (offsetof (vst2::fxProgram, content.data.chunk), 60u);
}

namespace
{
// Wraps the text in JUCE's binary form, with its marker and length in front. The text must be
// well-formed XML, as the parse result is used without a check for null.
juce::MemoryBlock stateBlock (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), block);
    return block;
}

// The probe attribute on the root shows whether a state was applied at all. The rack has two
// positions, so a count of 2 means they were kept and 0 that they were dropped, while "selected"
// is an attribute of the rack itself.
juce::String stateXml (const juce::String& rootTag, const juce::String& settingsAttributes)
{
    return "<" + rootTag + " probe=\"restored\"><rack selected=\"1\"><pos0 left=\"5\" right=\"5\"/>"
           "<pos1 left=\"8\" right=\"9\"/></rack><settings " + settingsAttributes + "/></" + rootTag + ">";
}
} // namespace

TEST_F (ProcessorTest, SavedStateCarriesSettingsAndComesBackWithItsRack)
{
    MainProcessor source, copy; // both built before the state is taken, so that it is fresh
    source.getParameterStore().state.appendChild (juce::ValueTree ("rack").setProperty ("selected", 0, nullptr), nullptr);
    source.getParameterStore().state.getChildWithName ("rack").appendChild (juce::ValueTree ("pos0").setProperty ("left", 3, nullptr), nullptr);

    // Saved twice on purpose: the second block must still hold a single settings element, so
    // saving has to replace the one from before and not add another.
    juce::MemoryBlock first, second;
    source.getStateInformation (first);
    source.getStateInformation (second);
    ASSERT_GT (second.getSize(), 9u);
    // Read as a little-endian number, the bytes 56 43 32 21 are the characters V, C, 2 and !. The
    // size is asserted first because this reads four bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (second.getData()), 0x21324356u); // "VC2!"

    const auto xml = juce::AudioProcessor::getXmlFromBinary (second.getData(), (int) second.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Tessivar");
    int settingsCount = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("settings"))
    {
        ++settingsCount;
        // 0x60004 is 393220 in decimal, the form in which the restore tests below write the
        // version.
        EXPECT_EQ (child->getIntAttribute ("version"), 0x60004);
        // The time in milliseconds needs 64 bits, so it is read as text and converted, not through
        // getIntAttribute. Five seconds of tolerance leave room for a slow build.
        EXPECT_NEAR ((double) child->getStringAttribute ("timestamp").getLargeIntValue(),
                     (double) juce::Time::currentTimeMillis(), 5000.0);
    }
    EXPECT_EQ (settingsCount, 1);

    // restored at once (a copied instance): the rack stays. A block taken just now, since a
    // slow build can spend the time that makes a state fresh on the checks above; one whose
    // round trip itself outlasted that time cannot show it.
    juce::MemoryBlock now;
    // Taken before the save and compared after the restore, so the measured span covers the
    // state's whole life. If even that span counts as fresh, the state was fresh when it was
    // restored, and a missing rack is a real failure.
    const auto taken = juce::Time::currentTimeMillis();
    source.getStateInformation (now);
    copy.setStateInformation (now.getData(), (int) now.getSize());
    if (! Session::isFreshStateAge (juce::Time::currentTimeMillis() - taken))
        GTEST_SKIP() << "the state's round trip took longer than a fresh state lasts";
    const auto rack = copy.getParameterStore().state.getChildWithName ("rack");
    ASSERT_EQ (rack.getNumChildren(), 1);
    EXPECT_EQ ((int) rack.getChild (0)["left"], 3);
}

TEST_F (ProcessorTest, RestoreKeepsTheRackOnlyForAFreshStateAndIgnoresBadData)
{
    // Timestamps are taken just before each case runs, so a slow machine cannot age the
    // "fresh" cases past the limit.
    const auto stamped = [] (const char* root, juce::String attributes, juce::int64 offsetMs)
    {
        // Returns a function that reads the clock when called, not now; the arguments are captured
        // by copy because they are gone by then.
        return [=] {
            const auto at = juce::Time::currentTimeMillis() + offsetMs;
            return stateBlock (stateXml (root, attributes + "timestamp=\"" + juce::String (at) + "\""));
        };
    };
    const auto fixed = [] (juce::MemoryBlock block) { return [block] { return block; }; };
    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock()> block;
        bool applied;
        // Looked at only when the state is applied; the 0 in the refused cases is a filler.
        int rackPositions;
    };
    const auto version = juce::String ("version=\"393220\" ");
    std::vector<Case> cases;
    cases.push_back ({ "fresh", stamped ("Tessivar", version, 0), true, 2 });
    // A minute ahead gives a negative age, which does not count as fresh: the state is applied but
    // its rack positions are not.
    cases.push_back ({ "from the future", stamped ("Tessivar", version, 60000), true, 0 });
    cases.push_back ({ "400 ms old", stamped ("Tessivar", version, -400), true, 0 });
    cases.push_back ({ "no timestamp", fixed (stateBlock (stateXml ("Tessivar", version))), true, 0 });
    cases.push_back ({ "other letter case", stamped ("TESSIVAR", version, 0), true, 2 });
    // 458752 is 0x70000, above the version this build writes, and is still accepted. With no
    // timestamp there is no proof of freshness, so the rack comes back empty.
    cases.push_back ({ "later version", fixed (stateBlock (stateXml ("Tessivar", "version=\"458752\""))), true, 0 });
    // 393215 is 0x5ffff, just under 0x60000, and the whole state is refused, the probe included.
    cases.push_back ({ "old version", fixed (stateBlock (stateXml ("Tessivar", "version=\"393215\""))), false, 0 });
    cases.push_back ({ "no version", fixed (stateBlock (stateXml ("Tessivar", "server=\"1\""))), false, 0 });
    cases.push_back ({ "other root", fixed (stateBlock (stateXml ("Other", version))), false, 0 });
    cases.push_back ({ "no settings", fixed (stateBlock ("<Tessivar probe=\"restored\"/>")), false, 0 });
    // A correct marker and length with no XML behind them. The next case has content, but its
    // first four bytes are not the marker.
    cases.push_back ({ "eight bytes", fixed (juce::MemoryBlock ("VC2!\x10\0\0\0", 8)), false, 0 });
    cases.push_back ({ "garbage", fixed (juce::MemoryBlock ("not a state at all", 18)), false, 0 });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MainProcessor processor;
        // Made after the processor, since the time its construction takes would otherwise count
        // towards the age of the "fresh" cases.
        const auto block = c.block();
        processor.setStateInformation (block.getData(), (int) block.getSize());
        const auto& state = processor.getParameterStore().state;
        EXPECT_EQ (state["probe"].toString() == "restored", c.applied);
        if (c.applied)
        {
            const auto rack = state.getChildWithName ("rack");
            EXPECT_EQ (rack.getNumChildren(), c.rackPositions);
            // The selected position survives even where the rack's positions were dropped.
            EXPECT_EQ ((int) rack["selected"], 1);
        }
    }
}

// A saved state is outside input: a parameter value that is not a number keeps the parameter's
// default, one outside its range is clamped, and one log line names what was not taken.
TEST_F (ProcessorTest, RestoredValuesAreCheckedAgainstTheirParameters)
{
    struct Case
    {
        const char* id;
        const char* saved;
        float expected;
        const char* logged; // nullptr: taken as saved
    };
    // Covers both gain sides and the mix, beyond the upper and the lower end: 1e9 becomes 20, -35
    // becomes -20 and a mix of 2 becomes 1. The last row lies within its range and must come
    // through unchanged and unlogged.
    const Case cases[] = {
        { "Gain_Left_0", "nan", 0.0f, "not a number, default kept" },
        { "Gain_Right_0", "inf", 0.0f, "not a number, default kept" },
        { "Gain_Left_1", "-inf", 0.0f, "not a number, default kept" },
        { "Gain_Right_1", "1e9", 20.0f, "out of range, clamped" },
        { "Gain_Left_2", "-35", -20.0f, "out of range, clamped" },
        { "Mix_2", "2", 1.0f, "out of range, clamped" },
        { "Gain_Right_2", "7.5", 7.5f, nullptr },
    };
    juce::String params;
    for (const auto& c : cases)
        params << "<PARAM id=\"" << c.id << "\" value=\"" << c.saved << "\"/>";

    auto processor = makeProcessor();
    CollectingLogger log; // after the processor, whose Session installs its own logger
    const auto block = stateBlock ("<Tessivar>" + params + "<settings version=\"393220\"/></Tessivar>");
    processor->setStateInformation (block.getData(), (int) block.getSize());

    const auto lines = log.starting (" setStateInformation, values not taken as saved: ");
    // Six values are rejected or clamped, yet they must share a single line.
    ASSERT_EQ (lines.size(), 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* param = processor->getParameterStore().getParameter (c.id);
        ASSERT_NE (param, nullptr);
        // getValue gives the normalised 0 to 1 value, while the table holds the parameter's own
        // units, so it is converted back before comparing.
        const float value = param->convertFrom0to1 (param->getValue());
        EXPECT_TRUE (std::isfinite (value));
        EXPECT_NEAR (value, c.expected, 1e-4f);
        // The opening bracket ends the ID, so one ID cannot match as the beginning of a longer
        // one. A full item reads like "Mix_2 (out of range, clamped)".
        const auto item = juce::String (c.id) + " (";
        if (c.logged != nullptr)
            EXPECT_TRUE (lines[0].contains (item + c.logged + ")")) << lines[0];
        else
            EXPECT_FALSE (lines[0].contains (item)) << lines[0];
    }
}
