/*
 * Hosts one VST3 plug-in without a DAW: loads it, sets its layout, state and parameters, plays a
 * file or a generated signal through it, and reports the steps as lines of output. run() fixes the
 * order, because later steps use the source, sampleRate and instance that the first ones leave
 * behind. State is handled either as the whole block the plug-in gives, or through
 * PluginStateChunk when only the plug-in's own block or its XML is to be replaced. The steps pump
 * the message loop by hand after changes, so that work the plug-in posted can run. While playing,
 * the blocks run either on this thread or on one of their own while this one pumps.
 */
#include "HeadlessHost.h"

#include "HostOutput.h"
#include "HostWindow.h"
#include "PluginStateChunk.h"
#include "ScriptedPlayHead.h"
#include "Vst3ClassList.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <vector>

using HostOutput::line;

namespace
{
/** CPU time (user and system, all threads) this process has used so far, in seconds. */
double processCpuSeconds()
{
    rusage usage {};
    if (getrusage (RUSAGE_SELF, &usage) != 0)
        return 0.0;
    // A timeval holds whole seconds and microseconds apart: 2 s and 500000 us give 2.5.
    auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec / 1e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// Gives a name without spaces, so that it stays one word in the output: an arrangement "L R C"
// becomes "L_R_C". A set that has no arrangement text is named by its channel count.
juce::String layoutName (const juce::AudioChannelSet& set)
{
    if (set.isDisabled())
        return "disabled";
    if (set == juce::AudioChannelSet::mono())
        return "mono";
    if (set == juce::AudioChannelSet::stereo())
        return "stereo";
    return set.getSpeakerArrangementAsString().isNotEmpty() ? set.getSpeakerArrangementAsString().replaceCharacter (' ', '_')
                                                            : juce::String (set.size());
}

// Zero channels has to mean a disabled bus; any other count takes JUCE's usual set for it, such as
// mono for 1 and stereo for 2.
juce::AudioChannelSet channelSetFor (int channels)
{
    return channels == 0 ? juce::AudioChannelSet::disabled() : juce::AudioChannelSet::canonicalChannelSet (channels);
}

juce::String flag (bool value)
{
    return value ? "1" : "0";
}

/** Plays the blocks on a thread of its own (in real time), as a DAW's audio thread does, so that
    the message thread is free to serve the window and the plug-in's messages. Lives on play()'s
    stack. */
class BlockThread : public juce::Thread
{
public:
    // The function is run once, by run(). Whatever it captures by reference must outlive this
    // object, which holds in play() because the thread is declared after those locals.
    explicit BlockThread (std::function<void()> blocksToPlay) : juce::Thread ("Host audio"), blocks (std::move (blocksToPlay)) {}
    // Asks the thread to exit and waits up to ten seconds for it, so that the function is not
    // destroyed while run() is still inside it.
    ~BlockThread() override { stopThread (10000); }

    void run() override
    {
        // A DAW's audio thread runs ahead of ordinary threads (real-time scheduling), where
        // the system allows it; elsewhere it stays at the priority it was started with.
        sched_param param {};
        param.sched_priority = 10;
        pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
        blocks();
    }

private:
    std::function<void()> blocks;
};
} // namespace

HeadlessHost::HeadlessHost (const HostOptions& optionsToUse) : options (optionsToUse)
{
    // This is the only format added, which is why load() can take format 0 as the VST3 one. The
    // manager owns it from here on.
    formats.addFormat (new juce::VST3PluginFormat());
}

HeadlessHost::~HeadlessHost()
{
    // The window was opened on the instance, so it must go first. The last pump lets messages run
    // that the two left behind as they were torn down.
    window.reset();
    instance.reset();
    pumpMessages (20);
}

// Runs the message loop on the calling thread for about this long, so it may be called from the
// message thread only. BlockThread therefore sleeps between blocks instead of calling it.
void HeadlessHost::pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

int HeadlessHost::run()
{
    // The chain stops at the first step that fails, and each step has printed its own error.
    // openSource() comes first because load() creates the plug-in at the sampleRate it sets;
    // applySettings() comes last so that explicit parameter values win over those in a restored
    // state.
    if (! openSource() || ! load() || ! applyLayout() || ! restoreState() || ! applySettings())
        return 1;

    if (options.window && ! openWindow())
        return 1;

    // Both listings come after the state and the settings were applied, so they show the resulting
    // values and not the plug-in's defaults.
    if (options.list)
        list();
    if (options.showState)
        showState();

    if (options.wantsPlayback() && ! play())
        return 1;
    if (window != nullptr && ! options.wantsPlayback())
        pumpMessages (1000); // a job without playback still shows the window for a moment

    // Saved after playback, so the files also hold what changed while the blocks ran. A
    // default-constructed File stands for an option that was not given.
    if ((options.saveState != juce::File() || options.saveChunk != juce::File()) && ! saveState())
        return 1;

    // The window stays open until here so that a screenshot shows the editor as playback and
    // saving left it.
    if (window != nullptr && ! closeWindow())
        return 1;

    // Reached only on the way to exit value 0, so a reader of the output can tell a complete run
    // from one that broke off.
    line ("done", {});
    return 0;
}

bool HeadlessHost::openWindow()
{
    juce::String error;
    window = HostWindow::open (*instance, error);
    if (window == nullptr)
    {
        HostOutput::error (error);
        return false;
    }
    pumpMessages (500); // mapped and painted
    // Read after the pump, so the reported size includes a resize that the editor asked for
    // through the message loop.
    const auto bounds = window->getBounds();
    line ("window", { { "width", juce::String (bounds.getWidth()) }, { "height", juce::String (bounds.getHeight()) } });
    return true;
}

bool HeadlessHost::closeWindow()
{
    // Carries the screenshot's result past the closing: a failed screenshot still closes the
    // window, and only then makes the run fail.
    bool ok = true;
    if (options.screenshot != juce::File())
    {
        // Gives pending repaints time to reach the window before it is captured.
        pumpMessages (200);
        juce::String error;
        ok = window->saveScreenshot (options.screenshot, error);
        if (ok)
            line ("screenshot", { { "file", options.screenshot.getFullPathName() } });
        else
            HostOutput::error (error);
    }
    // The window goes before the pump, so that messages posted by its closing are handled while
    // the plug-in still exists.
    window.reset();
    pumpMessages (50);
    return ok;
}

// Chooses what is played and at which rate. An input file wins over a signal; with neither, source
// stays null and only sampleRate is set, which is enough for jobs that just list or convert state.
bool HeadlessHost::openSource()
{
    juce::String error;
    if (options.input != juce::File())
    {
        source = SignalSource::openFile (options.input, error);
        if (source == nullptr)
        {
            HostOutput::error (error);
            return false;
        }
        // A rate given in the options overrides the file's own. The samples are passed on
        // unchanged, so a 44100 Hz file in a 48000 Hz host runs about 1.088 times as fast and
        // sounds higher.
        sampleRate = options.sampleRate.value_or (source->getSourceSampleRate());
        if (sampleRate != source->getSourceSampleRate())
            line ("note", { { "message", "the input is played at the host rate without resampling" } });
        line ("input", { { "file", options.input.getFullPathName() },
                         { "rate", juce::String (source->getSourceSampleRate()) },
                         { "channels", juce::String (source->getSourceChannels()) },
                         { "samples", juce::String (source->getLengthInSamples()) } });
        return true;
    }

    sampleRate = options.sampleRate.value_or (48000.0);
    if (options.signal.isNotEmpty())
    {
        // 1.5 s at 44100 Hz give 66150 samples. Rounding instead of cutting off keeps a product
        // that lands just below a whole number from losing a sample.
        const auto length = (juce::int64) std::llround (options.seconds * sampleRate);
        source = SignalSource::generate (options.signal, sampleRate, length, error);
        if (source == nullptr)
        {
            HostOutput::error (error);
            return false;
        }
        line ("input", { { "signal", options.signal }, { "samples", juce::String (length) } });
    }
    return true;
}

bool HeadlessHost::load()
{
    juce::OwnedArray<juce::PluginDescription> found;
    // Index 0 is the VST3 format that the constructor added.
    auto* vst3 = formats.getFormat (0);
    vst3->findAllTypesForFile (found, options.plugin.getFullPathName());

    if (found.isEmpty())
    {
        HostOutput::error ("no VST3 plug-in found in " + options.plugin.getFullPathName());
        return false;
    }

    // One file can hold several plug-ins; the first one found is the one hosted. The description
    // is copied because the array that owns it ends with this method.
    description = *found[0];
    juce::String error;
    instance = formats.createPluginInstance (description, sampleRate, options.blockSize, error);
    if (instance == nullptr)
    {
        HostOutput::error ("cannot create the plug-in: " + error);
        return false;
    }

    // Lets messages posted during creation run before the channel and parameter counts are read
    // for the report.
    pumpMessages (20);
    line ("plugin", { { "name", description.name },
                      { "vendor", description.manufacturerName },
                      { "version", description.version },
                      { "format", description.pluginFormatName },
                      { "category", description.category },
                      { "uid", juce::String::toHexString (description.uniqueId) },
                      { "instrument", flag (description.isInstrument) },
                      { "inputs", juce::String (instance->getTotalNumInputChannels()) },
                      { "outputs", juce::String (instance->getTotalNumOutputChannels()) },
                      { "parameters", juce::String (instance->getParameters().size()) } });
    return true;
}

bool HeadlessHost::applyLayout()
{
    // A negative count means that no layout was asked for, and the plug-in keeps the one it was
    // created with. Zero is a real request, for a disabled input.
    if (options.inputChannels < 0)
        return true;

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (options.inputChannels));
    layout.outputBuses.add (channelSetFor (options.outputChannels));

    // The requested layout describes exactly one bus each way, so a plug-in with, say, a second
    // input bus for a side chain is refused before setBusesLayout() is tried. This runs before
    // prepareToPlay(), because buses may not change on a prepared plug-in.
    if (instance->getBusCount (true) != 1 || instance->getBusCount (false) != 1 || ! instance->setBusesLayout (layout))
    {
        HostOutput::error ("layout not accepted: " + juce::String (options.inputChannels) + "/"
                           + juce::String (options.outputChannels));
        return false;
    }
    line ("layout-set", { { "in", layoutName (layout.getMainInputChannelSet()) },
                          { "out", layoutName (layout.getMainOutputChannelSet()) } });
    return true;
}

// The steps build on each other: the whole state goes in first, the chunk then replaces the
// plug-in's block within it, the rack is edited into the result, and only then is a connection
// waited for.
bool HeadlessHost::restoreState()
{
    if (options.loadState != juce::File())
    {
        juce::MemoryBlock data;
        // An empty file is refused like an unreadable one, so that the plug-in is never handed a
        // state of zero bytes from here.
        if (! options.loadState.loadFileAsData (data) || data.getSize() == 0)
        {
            HostOutput::error ("cannot read state file " + options.loadState.getFullPathName());
            return false;
        }

        instance->setStateInformation (data.getData(), (int) data.getSize());
        pumpMessages (20);
        line ("state", { { "action", "restored" },
                         { "bytes", juce::String ((juce::int64) data.getSize()) },
                         { "file", options.loadState.getFullPathName() } });
    }

    if (options.loadChunk != juce::File() && ! restoreChunk())
        return false;
    // With connectServer set, the rack is left to connectToServer(), which writes it together with
    // the server once play() has prepared the plug-in. Doing it here too would load the state
    // twice.
    if (! options.rack.empty() && ! options.connectServer && ! loadFreshState (std::nullopt))
        return false;
    // Waits for a connection that the state restored above may have started; it does not ask for
    // one itself.
    if (options.waitConnectedMs && ! waitForConnection (*options.waitConnectedMs))
        return false;
    return true;
}

bool HeadlessHost::restoreChunk()
{
    juce::MemoryBlock block;
    if (! options.loadChunk.existsAsFile() || ! options.loadChunk.loadFileAsData (block))
    {
        HostOutput::error ("cannot read chunk file " + options.loadChunk.getFullPathName());
        return false;
    }

    // The plug-in's current state serves as the container: it is read and parsed, its inner block
    // is swapped for the one from the file, and the whole is built again. Handing over the bare
    // block would lack that wrapping.
    PluginStateChunk chunk;
    if (! readPluginState (chunk))
        return false;

    // Stays 0 when no age was asked for, in which case the block goes in byte for byte and the age
    // reported below is 0.
    juce::int64 stampedAt = 0;
    if (options.chunkAge)
    {
        // The block is JUCE's binary form of an XML tree, so it has to be unpacked to reach the
        // timestamp and packed again afterwards.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        auto* settings = xml != nullptr ? xml->getChildByName ("settings") : nullptr;
        if (settings == nullptr)
        {
            HostOutput::error ("--chunk-age needs a block with a settings element");
            return false;
        }
        // Stamped last, just before the plug-in reads it.
        stampedAt = juce::Time::currentTimeMillis();
        // The stamp is set back by the wanted age: at a clock of 1000000 ms, an age of 5000 writes
        // 995000.
        settings->setAttribute ("timestamp", juce::String (stampedAt - *options.chunkAge));
        block.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    }

    chunk.replacePluginBlock (block);
    const auto state = chunk.build();
    instance->setStateInformation (state.getData(), (int) state.getSize());
    // How long the stamp was old once the plug-in had it: a slow machine can age a block that
    // was stamped fresh before the plug-in reads it.
    const auto restoredAfterMs = stampedAt != 0 ? juce::Time::currentTimeMillis() - stampedAt : (juce::int64) 0;
    pumpMessages (20);
    // The byte count is that of the plug-in's own block, after any new stamp, and not of the
    // larger state built around it.
    line ("state", { { "action", "chunk-restored" },
                     { "bytes", juce::String ((juce::int64) block.getSize()) },
                     { "file", options.loadChunk.getFullPathName() },
                     { "restored-after-ms", juce::String (restoredAfterMs) } });
    return true;
}

bool HeadlessHost::saveState()
{
    juce::MemoryBlock data;
    // Read once for both files, so that a state and a chunk saved in the same run describe the
    // same moment.
    instance->getStateInformation (data);

    if (options.saveState != juce::File())
    {
        if (! options.saveState.replaceWithData (data.getData(), data.getSize()))
        {
            HostOutput::error ("cannot write state file " + options.saveState.getFullPathName());
            return false;
        }
        line ("state", { { "action", "saved" },
                         { "bytes", juce::String ((juce::int64) data.getSize()) },
                         { "file", options.saveState.getFullPathName() } });
    }

    if (options.saveChunk != juce::File())
    {
        // Writes only the plug-in's own block, without the wrapping, which is the form that
        // restoreChunk() takes back.
        PluginStateChunk chunk;
        if (! parsePluginState (data, chunk))
            return false;
        const auto& block = chunk.getPluginBlock();
        if (! options.saveChunk.replaceWithData (block.getData(), block.getSize()))
        {
            HostOutput::error ("cannot write chunk file " + options.saveChunk.getFullPathName());
            return false;
        }
        line ("state", { { "action", "chunk-saved" },
                         { "bytes", juce::String ((juce::int64) block.getSize()) },
                         { "file", options.saveChunk.getFullPathName() } });
    }
    return true;
}

juce::AudioProcessorParameter* HeadlessHost::findParameter (const juce::String& key) const
{
    const auto& params = instance->getParameters();

    // A key made of digits alone is taken as an index and is not tried as a name or an ID. With 10
    // parameters "9" gives the last one and "10" gives null.
    if (key.isNotEmpty() && key.containsOnly ("0123456789"))
        return juce::isPositiveAndBelow (key.getIntValue(), params.size()) ? params[key.getIntValue()] : nullptr;

    for (auto* p : params)
    {
        // Only hosted parameters carry an ID; for others the cast gives null and the name alone
        // decides. Names and IDs must match exactly, and of several parameters with the same name
        // the first one wins.
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        if (p->getName (1024) == key || (hosted != nullptr && hosted->getParameterID() == key))
            return p;
    }
    return nullptr;
}

bool HeadlessHost::applySettings()
{
    // Applied in the order given, so a later setting of the same parameter wins. An unknown key
    // ends the run, while the settings before it have already taken effect.
    for (const auto& setting : options.settings)
    {
        auto* param = findParameter (setting.key);
        if (param == nullptr)
        {
            HostOutput::error ("no parameter " + setting.key);
            return false;
        }

        float normalised = 0.0f;
        // "norm:0.25" is used as the normalised value itself; any other text, such as "-6 dB", is
        // turned into one by the parameter's own conversion.
        if (setting.value.startsWith ("norm:"))
            normalised = setting.value.fromFirstOccurrenceOf ("norm:", false, false).getFloatValue();
        else
            normalised = param->getValueForText (setting.value);

        // Normalised values range from 0 to 1, so "norm:1.5" is sent as 1. The plug-in receives it
        // as a change made by the host.
        param->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
        // The plug-in may react through the message loop, so the line below prints the value and
        // text read back after that, not the ones requested.
        pumpMessages (10);
        line ("set", { { "index", juce::String (param->getParameterIndex()) },
                       { "name", param->getName (1024) },
                       { "value", juce::String (param->getValue()) },
                       { "text", param->getCurrentValueAsText() } });
    }
    return true;
}

void HeadlessHost::list()
{
    Vst3ClassList::print (options.plugin);

    // Input buses are listed first, then output buses, each direction with its own index from 0.
    for (const bool isInput : { true, false })
        for (int i = 0; i < instance->getBusCount (isInput); ++i)
        {
            const auto* bus = instance->getBus (isInput, i);
            line ("bus", { { "direction", isInput ? "input" : "output" },
                           { "index", juce::String (i) },
                           { "name", bus->getName() },
                           { "layout", layoutName (bus->getCurrentLayout()) },
                           { "channels", juce::String (bus->getNumberOfChannels()) },
                           { "enabled", flag (bus->isEnabled()) },
                           { "main", flag (bus->isMain()) } });
        }

    // The trial layouts below have one bus each way, so they are only put to plug-ins built like
    // that.
    if (instance->getBusCount (true) == 1 && instance->getBusCount (false) == 1)
    {
        const juce::AudioChannelSet candidates[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                                     juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR(),
                                                     juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::create5point1() };
        // Tries each pairing, 6 inputs by 6 outputs, thus 36 lines. The check only asks the
        // plug-in and leaves its current layout as it is.
        for (const auto& in : candidates)
            for (const auto& out : candidates)
            {
                juce::AudioProcessor::BusesLayout layout;
                layout.inputBuses.add (in);
                layout.outputBuses.add (out);
                line ("layout", { { "in", layoutName (in) },
                                  { "out", layoutName (out) },
                                  { "supported", flag (instance->checkBusesLayoutSupported (layout)) } });
            }
    }

    // Null when the plug-in offers no bypass; the comparison below then prints 0 for each
    // parameter.
    const auto* bypass = instance->getBypassParameter();
    for (auto* p : instance->getParameters())
    {
        const auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
        // "min" and "max" are the plug-in's texts for the normalised ends 0 and 1, whereas
        // "defaultNormalised" and "value" are the bare normalised numbers.
        line ("parameter", { { "index", juce::String (p->getParameterIndex()) },
                             { "id", hosted != nullptr ? hosted->getParameterID() : juce::String() },
                             { "name", p->getName (1024) },
                             { "min", p->getText (0.0f, 1024) },
                             { "max", p->getText (1.0f, 1024) },
                             { "default", p->getText (p->getDefaultValue(), 1024) },
                             { "defaultNormalised", juce::String (p->getDefaultValue()) },
                             { "steps", juce::String (p->getNumSteps()) },
                             { "value", juce::String (p->getValue()) },
                             { "text", p->getCurrentValueAsText() },
                             { "bypass", flag (p == bypass) } });
    }
}

// Needs the instance from load() and a source from openSource(). It prepares the plug-in, connects
// it if asked, fixes the length, opens the output file, runs the blocks and finally reports the
// timings. Each way out after the preparation releases the plug-in's resources and detaches the
// play head.
bool HeadlessHost::play()
{
    const int blockSize = options.blockSize;
    const int numInputs = instance->getTotalNumInputChannels();
    const int numOutputs = instance->getTotalNumOutputChannels();

    // The play head lives on this stack while the plug-in keeps a pointer to it, so setPlayHead
    // (nullptr) must come before each return.
    ScriptedPlayHead playHead (options.transport, sampleRate);
    instance->setPlayHead (&playHead);
    instance->prepareToPlay (sampleRate, blockSize);
    pumpMessages (50);

    // Connecting comes after prepareToPlay() and before the latency is read, because the
    // connection can change the latency and with it the default tail.
    if (options.connectServer && ! connectToServer())
    {
        instance->releaseResources();
        instance->setPlayHead (nullptr);
        return false;
    }

    int latency = instance->getLatencySamples();
    // The tail defaults to the latency so that the delayed end of the signal still comes out:
    // 48000 source samples with a latency of 512 play 48512.
    const juce::int64 tail = options.tail.value_or ((juce::int64) latency);
    const juce::int64 total = source->getLengthInSamples() + tail;
    line ("prepared", { { "rate", juce::String (sampleRate) },
                        { "block", juce::String (blockSize) },
                        { "inputs", juce::String (numInputs) },
                        { "outputs", juce::String (numOutputs) },
                        { "latency", juce::String (latency) },
                        { "samples", juce::String (total) } });

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (options.output != juce::File())
    {
        // JUCE's output stream appends to a file that exists, so an old recording has to go first.
        options.output.deleteFile();
        auto stream = options.output.createOutputStream();
        juce::WavAudioFormat wav;
        // A stream that could not be opened leaves the writer null, just as a format the writer
        // refuses does, and in both cases the stream pointer keeps its ownership. A plug-in
        // without outputs still gets a file of one channel.
        if (stream != nullptr)
            writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) std::max (1, numOutputs),
                                               options.bits, {}, 0));
        if (writer == nullptr)
        {
            HostOutput::error ("cannot write output file " + options.output.getFullPathName());
            instance->releaseResources();
            instance->setPlayHead (nullptr);
            return false;
        }
        stream.release(); // the writer owns it now
    }

    auto* bypass = instance->getBypassParameter();
    size_t nextBypass = 0;
    // processBlock() works in place, so the buffer needs the larger of the two channel counts: 1
    // in and 2 out take 2 channels. At least one is kept even for a plug-in with neither.
    juce::AudioBuffer<float> buffer (std::max ({ numInputs, numOutputs, 1 }), blockSize);
    juce::MidiBuffer midi;
    // Both clocks start before any wait for startWhen, so the seconds and the processor share
    // reported at the end include the time spent holding.
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    const double startCpu = processCpuSeconds();
    juce::int64 blocks = 0;

    // In real time the blocks play on a thread of their own, as in a DAW, while this thread runs
    // the message loop: a slow message (the plug-in's log written out, a timer's work) never
    // holds a block back. What they play out is kept in memory and written after the last one,
    // so that no block waits for the disk either.
    const bool onThread = options.window || options.realtime;
    juce::AudioBuffer<float> played;
    // Stays empty unless a file is written in real time; its size later decides between keeping a
    // block in memory and writing it straight away. AudioBuffer counts in int, hence the upper
    // bound.
    if (writer != nullptr && options.realtime)
        played.setSize (buffer.getNumChannels(), (int) std::min<juce::int64> (total, std::numeric_limits<int>::max()));
    int playedSamples = 0;

    // Each played block's processBlock call, wall-clock microseconds, kept in room made here.
    std::vector<double> blockMicros;
    // 48512 samples in blocks of 512 give 94 + 1 = 95 entries, room for the short last block too.
    // With that reserved, push_back() does not allocate between blocks.
    blockMicros.reserve ((size_t) (total / blockSize + 1));
    // Beside it, a plain copy of the same block into a buffer of its own, timed the same way on
    // the same thread just before: the floor that this loop itself sets (the memory a block
    // touches has gone cold by the next block, between the waits and the message loop).
    std::vector<double> copyMicros;
    copyMicros.reserve (blockMicros.capacity());
    // The same call's CPU time on this thread: tells the block's own work from time it spent
    // waiting or taken off the processor.
    std::vector<double> cpuMicros;
    cpuMicros.reserve (blockMicros.capacity());
    juce::AudioBuffer<float> copyTarget (buffer.getNumChannels(), blockSize);
    // The longest time from one played block's call to the next: how late the host itself was.
    // Beside it, the most a wait between two blocks overslept: a machine that kept the thread
    // from running when it was due.
    double longestGapMs = 0.0, worstOversleepMs = 0.0;
    juce::int64 longestGapAt = 0; // the sample whose block came after it
    std::chrono::steady_clock::time_point lastBlockStart;

    // Silent blocks with the transport stopped, one block's time apart, until the file exists:
    // the plug-in goes on streaming meanwhile, as in a DAW that is not playing.
    const auto holdUntil = [&] (const juce::File& file)
    {
        if (file == juce::File())
            return;
        playHead.hold (true);
        line ("holding", { { "until", file.getFullPathName() } });
        const double blockMs = 1000.0 * blockSize / sampleRate;
        // Each block's time is added to a fixed schedule rather than slept in full after the
        // block. At 512 samples and 48000 Hz a block lasts 10.67 ms; whatever processing or a late
        // wake-up used up shortens the next wait.
        double dueMs = juce::Time::getMillisecondCounterHiRes();
        // The exit check lets the wait end when BlockThread is being stopped, even if the file
        // never appears.
        while (! file.exists() && ! juce::Thread::currentThreadShouldExit())
        {
            // When holding at the end, the last played block may have left the buffer shorter than
            // blockSize, so the full length is set again within the memory it already has.
            buffer.setSize (buffer.getNumChannels(), blockSize, false, false, true);
            buffer.clear();
            midi.clear();
            // These blocks take nothing from the source and go neither into the output file nor
            // into the timings.
            instance->processBlock (buffer, midi);
            dueMs += blockMs;
            const double waitMs = dueMs - juce::Time::getMillisecondCounterHiRes();
            // The wait is cut to whole milliseconds, 10 of 10.67; the rest carries over into the
            // next one through dueMs.
            if (waitMs >= 1.0)
                juce::Thread::sleep ((int) waitMs);
        }
        playHead.hold (false);
        line ("released", { { "by", file.getFullPathName() } });
    };

    // Captures the locals of play() by reference. Only one thread runs it, and play() reads the
    // results after it has finished, so the counters and vectors need no lock.
    const auto playBlocks = [&]
    {
    holdUntil (options.startWhen);
    // Taken after the hold, so that the first block is due now and not at the time the wait began.
    double playStartMs = juce::Time::getMillisecondCounterHiRes();
    size_t nextStop = 0;
    for (juce::int64 start = 0; start < total; start += blockSize, ++blocks)
    {
        // The last block takes what is left: with 48512 samples in blocks of 512, the 95th starts
        // at 48128 and has 384.
        const int n = (int) std::min<juce::int64> (blockSize, total - start);

        // The index only moves forward, so the list must be sorted by sample. A change takes
        // effect at the first block that starts at or after its sample: one at 1000 with blocks of
        // 512 comes at 1024.
        for (; nextBypass < options.bypass.size() && options.bypass[nextBypass].atSample <= start; ++nextBypass)
        {
            const bool on = options.bypass[nextBypass].bypassed;
            // Without a bypass parameter nothing is changed, but the event is still reported, with
            // "available" as 0.
            if (bypass != nullptr)
                bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
            line ("bypass", { { "at", juce::String (start) }, { "on", flag (on) }, { "available", flag (bypass != nullptr) } });
        }

        // Like the bypass list, this one must be sorted by sample, and several stops due at the
        // same block are slept one after the other.
        for (; nextStop < options.audioStops.size() && options.audioStops[nextStop].atSample <= start; ++nextStop)
        {
            // The audio thread alone stops; the schedule either stays (the missed blocks follow
            // at once) or moves on by the time stopped.
            const auto& stop = options.audioStops[nextStop];
            const double before = juce::Time::getMillisecondCounterHiRes();
            juce::Thread::sleep (stop.ms);
            // The time is measured and not taken from stop.ms because a sleep can last longer; the
            // schedule then moves by what was really lost.
            const double stoppedMs = juce::Time::getMillisecondCounterHiRes() - before;
            if (! stop.catchUp)
                playStartMs += stoppedMs;
            line ("audio stop", { { "at", juce::String (start) },
                                  { "ms", juce::String (stoppedMs, 1) },
                                  { "catch_up", flag (stop.catchUp) } });
        }

        // Comes before processBlock(), during which the plug-in may ask the play head for its
        // position; endBlock() follows with the length that was played.
        if (playHead.beginBlock (start))
            line ("transport", { { "at", juce::String (start) },
                                 { "playing", flag (playHead.isPlaying()) },
                                 { "position", juce::String (playHead.getSamplePosition()) } });

        buffer.setSize (buffer.getNumChannels(), n, false, false, true);
        // Clearing first means that channels or samples the source does not fill reach the plug-in
        // as silence, not as the output of the block before.
        buffer.clear();
        source->read (buffer, numInputs, n);
        midi.clear();
        const auto copyStart = std::chrono::steady_clock::now();
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::copy (copyTarget.getWritePointer (c), buffer.getReadPointer (c), n);
        copyMicros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - copyStart).count());
        // The processor clock is read outside the wall-clock pair, so its figure also contains the
        // few steps of bookkeeping in between.
        timespec cpu0 {}, cpu1 {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu0);
        const auto blockStart = std::chrono::steady_clock::now();
        // The first block has no predecessor, and lastBlockStart holds no real time until it has
        // been set below.
        if (blocks > 0)
        {
            const double gapMs = std::chrono::duration<double, std::milli> (blockStart - lastBlockStart).count();
            if (gapMs > longestGapMs)
            {
                longestGapMs = gapMs;
                longestGapAt = start;
            }
        }
        lastBlockStart = blockStart;
        instance->processBlock (buffer, midi);
        blockMicros.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - blockStart).count());
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &cpu1);
        // The nanosecond difference can be negative when a second has passed: from 1.9999 s to
        // 2.0001 s it is 1000000 - 999800 = 200 us.
        cpuMicros.push_back ((double) (cpu1.tv_sec - cpu0.tv_sec) * 1e6 + (double) (cpu1.tv_nsec - cpu0.tv_nsec) / 1e3);
        playHead.endBlock (n);

        if (played.getNumSamples() > 0)
        {
            // Room in memory can run out only when the length was capped above; kept then falls to
            // 0 or below, and the rest of the blocks play without being recorded.
            const int kept = std::min (n, played.getNumSamples() - playedSamples);
            for (int c = 0; c < buffer.getNumChannels() && kept > 0; ++c)
                played.copyFrom (c, playedSamples, buffer, c, 0, kept);
            playedSamples += std::max (0, kept);
        }
        else if (writer != nullptr)
        {
            writer->writeFromAudioSampleBuffer (buffer, 0, n);
        }

        // Only reported: total was fixed before the first block, so a latency that grows now does
        // not lengthen the tail.
        if (const int now = instance->getLatencySamples(); now != latency)
        {
            latency = now;
            line ("latency", { { "at", juce::String (start) }, { "samples", juce::String (latency) } });
        }

        if (options.realtime)
        {
            // Counted from the start of playback and not from the previous block, so small delays
            // do not add up. At 48000 Hz the block ending at sample 512 is over 10.67 ms after
            // playStartMs.
            const double dueMs = playStartMs + 1000.0 * (double) (start + n) / sampleRate;
            // The message loop runs on the host's main thread meanwhile (see onThread).
            while (juce::Time::getMillisecondCounterHiRes() < dueMs)
            {
                // Sleeps about 1 ms less than is left, then in steps of 1 ms: 10.67 ms left ask
                // for 9, and 1.67 ms left ask for 1. That keeps most of a late wake-up from
                // reaching the next block.
                const int waitMs = std::max (1, (int) (dueMs - juce::Time::getMillisecondCounterHiRes()) - 1);
                const double before = juce::Time::getMillisecondCounterHiRes();
                juce::Thread::sleep (waitMs);
                // Only the time beyond the request counts: a sleep of 9 ms that took 12.4 adds
                // 3.4.
                worstOversleepMs = std::max (worstOversleepMs, juce::Time::getMillisecondCounterHiRes() - before - waitMs);
            }
        }
    }
    // Runs after the last real block but before playback is over, so the plug-in keeps getting
    // blocks until the file appears.
    holdUntil (options.endWhen);
    };

    if (onThread)
    {
        BlockThread thread (playBlocks);
        thread.startThread (juce::Thread::Priority::highest);
        // Pumps in slices of 10 ms, so the end of the thread is noticed within about that time.
        // Leaving this loop means that the blocks are done, and what they left in the locals may
        // be read.
        while (thread.isThreadRunning())
            pumpMessages (10);
    }
    else
    {
        // Without a window or real time the blocks run back to back on this thread, and the
        // message loop stands still until they are finished.
        playBlocks();
    }

    // The whole process while it played: the plug-in's audio blocks and every thread it runs.
    const double playedSeconds = (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0;
    // Measured against one processor: 1.5 s of CPU time in 10 s are 15 %, and several busy threads
    // together can exceed 100 %.
    const double cpuPercent = playedSeconds > 0.0 ? 100.0 * (processCpuSeconds() - startCpu) / playedSeconds : 0.0;

    if (writer != nullptr && playedSamples > 0)
        writer->writeFromAudioSampleBuffer (played, 0, playedSamples);
    // Destroying the writer completes the WAV header and closes the file, so this must happen
    // before the "played" line names the file as ready.
    writer.reset();
    // The audio thread has ended by now, so no processBlock() can be running while the resources
    // are released and the play head, which is about to go out of scope, is detached.
    instance->releaseResources();
    instance->setPlayHead (nullptr);
    pumpMessages (20);

    // The live per-block time: the first blocks (the plug-in's caches still cold, the
    // connection settling) are counted like the rest.
    std::sort (blockMicros.begin(), blockMicros.end());
    std::sort (copyMicros.begin(), copyMicros.end());
    std::sort (cpuMicros.begin(), cpuMicros.end());
    // Expects sorted input. Of 95 values, 0.5 picks index 47, the middle one, and 0.99 picks index
    // 94, the largest. The bound keeps q = 1 inside the vector, and an empty one gives 0.
    const auto quantileOf = [] (const std::vector<double>& sorted, double q) {
        return sorted.empty() ? 0.0 : sorted[std::min (sorted.size() - 1, (size_t) (q * (double) sorted.size()))];
    };
    const auto quantile = [&] (double q) { return quantileOf (blockMicros, q); };

    // "samples" includes the tail, "latency" is the last value seen, and "block_gap_max_at" is a
    // position in the material in seconds: sample 96000 at 48000 Hz prints 2.000.
    line ("played", { { "samples", juce::String (total) },
                      { "blocks", juce::String (blocks) },
                      { "latency", juce::String (latency) },
                      { "seconds", juce::String (playedSeconds, 3) },
                      { "cpu_percent", juce::String (cpuPercent, 1) },
                      { "block_us_min", juce::String (quantile (0.0), 1) },
                      { "block_us_median", juce::String (quantile (0.5), 1) },
                      { "block_us_p99", juce::String (quantile (0.99), 1) },
                      { "block_us_max", juce::String (blockMicros.empty() ? 0.0 : blockMicros.back(), 1) },
                      { "copy_us_median", juce::String (quantileOf (copyMicros, 0.5), 2) },
                      { "copy_us_p99", juce::String (quantileOf (copyMicros, 0.99), 2) },
                      { "block_cpu_us_median", juce::String (quantileOf (cpuMicros, 0.5), 2) },
                      { "block_cpu_us_p99", juce::String (quantileOf (cpuMicros, 0.99), 2) },
                      { "block_gap_ms_max", juce::String (longestGapMs, 1) },
                      { "block_gap_max_at", juce::String ((double) longestGapAt / sampleRate, 3) },
                      { "oversleep_ms_max", juce::String (worstOversleepMs, 1) },
                      { "output", options.output.getFullPathName() } });
    return true;
}

// Asks the plug-in for its state anew on each call, so the chunk shows it as it is at this moment.
bool HeadlessHost::readPluginState (PluginStateChunk& chunk)
{
    juce::MemoryBlock data;
    instance->getStateInformation (data);
    return parsePluginState (data, chunk);
}

bool HeadlessHost::parsePluginState (const juce::MemoryBlock& data, PluginStateChunk& chunk)
{
    // An empty string from parse() means success. The error is printed here, so callers only have
    // to pass the failure on.
    if (const auto error = chunk.parse (data); error.isNotEmpty())
    {
        HostOutput::error ("cannot read the plug-in's state: " + error);
        return false;
    }
    return true;
}

void HeadlessHost::showState()
{
    for (auto* p : instance->getParameters())
        line ("value", { { "index", juce::String (p->getParameterIndex()) },
                         { "value", juce::String (p->getValue()) },
                         { "default", juce::String (p->getDefaultValue()) } });

    PluginStateChunk chunk;
    // A state that cannot be read ends the listing early with the error already printed, but does
    // not fail the run.
    if (! readPluginState (chunk))
        return;

    const auto& xml = *chunk.getPluginXml();
    int settingsCount = 0;
    // Goes through all settings elements and counts them, so that a duplicate shows in the output;
    // the other methods here use only the first.
    for (auto* settings : xml.getChildWithTagNameIterator ("settings"))
    {
        ++settingsCount;
        line ("tree-settings", { { "version", settings->getStringAttribute ("version") },
                                 { "server", settings->getStringAttribute ("server") },
                                 { "connected", settings->getStringAttribute ("connected") } });
    }
    // A tree without a rack is reported as such, with no selection and 0 positions, instead of
    // being treated as an error.
    const auto* rack = xml.getChildByName ("rack");
    line ("tree", { { "root", xml.getTagName() },
                    { "children", juce::String (xml.getNumChildElements()) },
                    { "settings", juce::String (settingsCount) },
                    { "rack", flag (rack != nullptr) },
                    { "selected", rack != nullptr ? rack->getStringAttribute ("selected") : juce::String() },
                    { "positions", juce::String (rack != nullptr ? rack->getNumChildElements() : 0) } });
    if (rack != nullptr)
        for (auto* pos : rack->getChildIterator())
            line ("rack-pos", { { "left", pos->getStringAttribute ("left") }, { "right", pos->getStringAttribute ("right") } });
}

// Looks up the "connected" attribute in the plug-in's saved state. An unreadable state gives
// nullopt without printing anything, because waitForConnection() asks again and again; a state
// without settings gives false.
std::optional<bool> HeadlessHost::readConnected()
{
    juce::MemoryBlock data;
    instance->getStateInformation (data);
    PluginStateChunk chunk;
    if (chunk.parse (data).isNotEmpty())
        return std::nullopt;
    const auto* settings = chunk.getPluginXml()->getChildByName ("settings");
    return settings != nullptr && settings->getBoolAttribute ("connected");
}

// Edits the plug-in's current state instead of making one up, so whatever is not named here keeps
// its value. The server, the rack or both can be replaced in one load.
bool HeadlessHost::loadFreshState (std::optional<int> server)
{
    PluginStateChunk chunk;
    if (! readPluginState (chunk))
        return false;

    auto& xml = *chunk.getPluginXml();
    auto* settings = xml.getChildByName ("settings");
    // A state without settings gets an element of its own, because the timestamp below needs one
    // even when no server is given.
    if (settings == nullptr)
        settings = xml.createNewChildElement ("settings");
    if (server)
    {
        // The server and the connected mark go in together, so that the restored state describes a
        // running connection to that server. Without a server both stay as they were.
        settings->setAttribute ("server", *server);
        settings->setAttribute ("connected", 1);
    }

    // An empty rack option means that none was asked for, and the rack in the state is left alone;
    // it does not clear it.
    if (! options.rack.empty())
    {
        auto* rack = xml.getChildByName ("rack");
        if (rack == nullptr)
            rack = xml.createNewChildElement ("rack");
        // The new rack replaces the old one completely. Without this, positions from before would
        // stay beside new children of the same names.
        rack->deleteAllChildElements();
        for (size_t i = 0; i < options.rack.size(); ++i)
        {
            // Positions are named by their index from 0, so two pairs give pos0 and pos1, each
            // with its left and right entry.
            auto* pos = rack->createNewChildElement ("pos" + juce::String ((int) i));
            pos->setAttribute ("left", options.rack[i].first);
            pos->setAttribute ("right", options.rack[i].second);
        }
    }

    // Stamped last, just before the plug-in reads it: only a state younger than the plug-in's
    // limit counts as a running instance's.
    const auto stampedAt = juce::Time::currentTimeMillis();
    settings->setAttribute ("timestamp", juce::String (stampedAt));
    const auto fresh = chunk.build();
    instance->setStateInformation (fresh.getData(), (int) fresh.getSize());
    // At most this old when the plug-in read it: a slow machine can age a state stamped fresh.
    const auto restoredAfterMs = juce::Time::currentTimeMillis() - stampedAt;
    pumpMessages (20);
    // The same report serves both callers: "connect" when a server was given, otherwise
    // "fresh-state" with an empty server.
    line (server ? "connect" : "fresh-state", { { "server", server ? juce::String (*server) : juce::String() },
                                                { "rack", juce::String ((int) options.rack.size()) },
                                                { "bytes", juce::String ((juce::int64) fresh.getSize()) },
                                                { "restored-after-ms", juce::String (restoredAfterMs) } });
    return true;
}

bool HeadlessHost::connectToServer()
{
    // If the state could not be loaded, the wait is skipped, so the run fails at once and not
    // after the whole timeout.
    return loadFreshState (options.connectServer) && waitForConnection (options.connectTimeoutMs);
}

// Waits by pumping, not by sleeping, because the plug-in may need the message loop to get
// connected. The state is looked at about every 100 ms; a timeout of 0 fails without looking.
bool HeadlessHost::waitForConnection (int timeoutMs)
{
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - startMs < timeoutMs)
    {
        pumpMessages (100);
        // A state that cannot be read yet counts as not connected, and the loop goes on until the
        // time is up.
        if (readConnected().value_or (false))
        {
            // Settle: the connection's reset, codec and latency follow the reply at once.
            pumpMessages (100);
            // The time includes the 100 ms of settling and the steps of the polling, so it is an
            // upper figure for how long the connection took.
            line ("connected", { { "ms", juce::String (juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - startMs)) },
                                 { "latency", juce::String (instance->getLatencySamples()) } });
            return true;
        }
    }
    HostOutput::error ("the plug-in did not connect within " + juce::String (timeoutMs) + " ms");
    return false;
}
