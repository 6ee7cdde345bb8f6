#include "offline/Offline.h"

#include "offline/OfflineChanIn.h"
#include "offline/OfflineResultWriter.h"
#include "offline/OfflineTexts.h"
#include "protocol/Messages.h"
#include "protocol/Sender.h"
#include "settings/UserSettings.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

//==============================================================================
class Offline::EventScope
{
public:
    explicit EventScope (Offline& e) : engine (e)
    {
        engine.eventLock.lock();
        enter();
    }

    /** Waits for the transitions only while `giveUp` stays false (a worker that is being
        joined must not wait for the thread that joins it); see isHeld(). */
    EventScope (Offline& e, const std::atomic<bool>& giveUp) : engine (e)
    {
        while (! engine.eventLock.try_lock())
        {
            if (giveUp.load())
                return;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        enter();
    }

    bool isHeld() const noexcept { return held; }

    ~EventScope()
    {
        if (! held)
            return;
        std::vector<std::shared_ptr<ClientAudio::msg_base>> now;
        if (--engine.eventDepth == 0)
        {
            engine.eventOwner = std::thread::id();
            now.swap (engine.sendNowAfter);
        }
        engine.eventLock.unlock();

        if (now.empty())
            return;
        if (auto target = engine.getSender())
            target->sendNowInTurn (now, ClientAudio::msg_base::OFFLINE); // never throws: the Sender logs a failure
    }

private:
    void enter()
    {
        held = true;
        if (engine.eventDepth++ == 0)
            engine.eventOwner = std::this_thread::get_id();
    }

    Offline& engine;
    bool held = false;
    JUCE_DECLARE_NON_COPYABLE (EventScope)
};

//==============================================================================
Offline::Offline (UserSettings* settings)
    : batchOutputDir (juce::File::getSpecialLocation (juce::File::userDesktopDirectory)), userSettings (settings)
{
}

Offline::~Offline()
{
    {
        const std::lock_guard<std::mutex> l (resultLock);
        writer.reset();
        processedFile.deleteFile();
    }
    stopWorkers();
    setSender (nullptr);
    publishOutChans (nullptr);
}

void Offline::log (const juce::String& text) const { juce::Logger::writeToLog (" " + text); }

const char* Offline::getEventName (Event event) noexcept
{
    static const char* const names[] = {
        "CONNECT",        "DISCONNECT",    "ARM",              "LOAD_START", "LOAD_STOP",        "DISARM",
        "PLAYBACK_START", "PLAYBACK_STOP", "CAPTURE_COMPLETE", "CANCEL",     "START_PROCESSING", "PROCESS_COMPLETE",
    };
    const auto i = (int) event;
    return i >= 0 && i < (int) std::size (names) ? names[i] : "UNKNOWN_EVENT";
}

const char* Offline::getStateName (int s) noexcept
{
    static const char* const names[] = {
        "DISCONNECTED", "IDLE",     "ARMED",     "CAPTURING", "WAIT_FOR_CAPTURE_COMPLETE",
        "CAPTURED",     "LOADING", "RECEIVING", "PROCESSED",
    };
    return s >= 0 && s < (int) std::size (names) ? names[s] : "UNKNOWN_STATE";
}

//==============================================================================
void Offline::processEvent (Event event)
{
    try
    {
        log (OfflineText::receivedEvent + juce::String (getEventName (event)));
        const EventScope scope (*this);

        if (event == DISCONNECT)
        {
            // The worker and the channels stay until the Session's reset stops and drops them;
            // the channels of a finished result stay longer, so that it can still be saved.
            if (getState() != DISCONNECTED)
                resultKept = getState() == PROCESSED;
            setState (DISCONNECTED);
            sendActionMessage (OfflineText::offlineDisconnected);
            closeBatch();
            return;
        }

        while (! applyEvent (event))
        {
        }
        if (event == CANCEL && ! (getState() == DISCONNECTED && resultKept.load()))
            clearWaveform(); // a kept result keeps its overview until it is let go
        log (OfflineText::newState + juce::String (getStateName (state.load())));
    }
    catch (const std::exception& e)
    {
        log (OfflineText::exceptionPrefix + juce::String (e.what()));
    }
    catch (...)
    {
        log (OfflineText::exceptionPrefix + juce::String ("unknown"));
    }
}

bool Offline::applyEvent (Event event)
{
    using Cmd = ClientAudio::msg_offline;
    const auto current = getState();

    switch (current)
    {
        case DISCONNECTED:
            if (event == CONNECT)
            {
                // A result kept across the lost connection is still there to be saved or
                // cancelled: the new connection finds it as it was left.
                const bool kept = resultKept.exchange (false) && hasResult();
                resultCarried = kept;
                setState (kept ? PROCESSED : IDLE);
                if (kept)
                    log (OfflineText::resultCarried);
                sendActionMessage (OfflineText::offlineConnected);
            }
            else if (event == CANCEL)
            {
                // The connection's loss cancels too: a kept result goes only when the user lets
                // it go (releaseKeptResult).
                sendActionMessage (OfflineText::processingStop);
            }
            return true;

        case IDLE:
            if (event == ARM)
            {
                useHostFormat();
                if (! prepareCapture (captureQueueCapacity.load()))
                    return true;
                if (! changeState (IDLE, ARMED))
                    clearOutChans();
            }
            else if (event == LOAD_START)
            {
                clearWaveform();
                // The upload thread fills and empties a channel's queue a block at a time.
                if (! prepareCapture ((size_t) uploadBlockSamples))
                    return true;
                sendOfflineCmd (Cmd::OFFLINE_UPLOAD, true);
                ++loadsStarted;
                setState (LOADING);
                sendActionMessage (OfflineText::loadStart);
            }
            return true;

        case ARMED:
            if (event == DISARM)
            {
                if (! changeState (ARMED, IDLE))
                    return false;
                clearOutChans();
            }
            else if (event == PLAYBACK_START)
            {
                if (! changeState (ARMED, CAPTURING))
                    return false;
                startCaptureWork();
            }
            return true;

        case CAPTURING:
        case WAIT_FOR_CAPTURE_COMPLETE:
        case LOADING:
            if (event == CANCEL)
            {
                cancelWorker();
                if (! changeState (current, IDLE))
                    return false;
                sendOfflineCmd (Cmd::OFFLINE_STOP, false);
                sendActionMessage (OfflineText::captureStop);
            }
            else if (current == CAPTURING && event == PLAYBACK_STOP)
            {
                if (! changeState (CAPTURING, WAIT_FOR_CAPTURE_COMPLETE))
                    return false;
                sendActionMessage (OfflineText::waitForCaptureComplete);
            }
            else if (current == WAIT_FOR_CAPTURE_COMPLETE && event == PLAYBACK_STOP)
            {
                // The audio thread ended the take itself at the stop block; the rest of the
                // transition is told here.
                if (captureEndPending.exchange (false))
                    sendActionMessage (OfflineText::waitForCaptureComplete);
            }
            else if (current == WAIT_FOR_CAPTURE_COMPLETE && event == CAPTURE_COMPLETE)
            {
                updateCapturedPath();
                const bool automatic = userSettings != nullptr
                                       && userSettings->getSetting ("autoProcessAfterUpload").toString() == "yes";
                if (batchState.load() == 2 || automatic)
                {
                    startProcessing (false);
                }
                else
                {
                    setState (CAPTURED);
                    sendActionMessage (OfflineText::captureStop);
                }
            }
            else if (current == LOADING && event == LOAD_STOP)
            {
                sendOfflineCmd (Cmd::OFFLINE_UPLOAD_END, true);
                setState (WAIT_FOR_CAPTURE_COMPLETE);
                sendActionMessage (OfflineText::waitForCaptureComplete);
            }
            return true;

        case CAPTURED:
            if (event == START_PROCESSING)
            {
                startProcessing (true);
            }
            else if (event == DISARM || event == CANCEL)
            {
                setState (IDLE);
                clearOutChans();
                sendOfflineCmd (Cmd::OFFLINE_STOP, false);
                sendActionMessage (OfflineText::processingStop);
            }
            return true;

        case RECEIVING:
        case PROCESSED:
            if (current == PROCESSED && event == START_PROCESSING)
            {
                // The server of a new connection has no upload to process again.
                if (resultCarried.load())
                    log (OfflineText::processRefusedCarried);
                else
                    startProcessing (true);
            }
            else if (current == RECEIVING && event == PROCESS_COMPLETE)
            {
                updateProcessedPath();
                if (! finishResult())
                {
                    abandonResult();
                    failBatchRun();
                    return true;
                }
                if (batchState.load() == 2)
                {
                    batchStep();
                }
                else
                {
                    setState (PROCESSED);
                    sendActionMessage (OfflineText::processingStop);
                }
            }
            else if (event == CANCEL)
            {
                abandonResult();
            }
            return true;
    }
    return true;
}

bool Offline::changeState (State from, State to) noexcept
{
    int expected = (int) from;
    return state.compare_exchange_strong (expected, (int) to);
}

bool Offline::prepareCapture (size_t capacity)
{
    try
    {
        setupOutChans (capacity);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        log (OfflineText::prepareFailed + juce::String ("out of memory"));
    }
    catch (const std::exception& e)
    {
        log (OfflineText::prepareFailed + juce::String (e.what()));
    }
    clearOutChans();
    reportError (OfflineText::causePrepare);
    return false;
}

void Offline::startCaptureWork()
{
    clearWaveform();
    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD, false);

    std::shared_ptr<const ChanList> chans;
    {
        const juce::ScopedLock sl (chanLock);
        chans = outChans;
    }
    try
    {
        startWorker ([this, chans] (const std::atomic<bool>& cancelled) { runCapture (cancelled, chans); });
    }
    catch (const std::exception& e)
    {
        // No thread to drain the queues: the take is abandoned.
        log (OfflineText::prepareFailed + juce::String (e.what()));
        if (changeState (CAPTURING, IDLE) || changeState (WAIT_FOR_CAPTURE_COMPLETE, IDLE))
            sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_STOP, false);
        reportError (OfflineText::causePrepare);
        return;
    }
    sendActionMessage (OfflineText::captureStart);
}

void Offline::startProcessing (bool clearSender)
{
    resultCarried = false;
    setState (RECEIVING);
    {
        const juce::ScopedLock sl (chanLock);
        if (outChans != nullptr && ! outChans->empty())
            uploadedLength = outChans->front()->sent.load();
    }
    const double rate = captureRate.load();
    expectedOutputLength = rate > 0.0 ? (uint64_t) ((float) outputRate.load() / (float) rate * (float) uploadedLength.load())
                                      : (uint64_t) 0;
    setupInChans();
    setupWavFile();
    clearOutChans();
    if (clearSender)
        if (auto target = getSender())
            target->clearAudio();
    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_PROCESS, false);
    sendActionMessage (OfflineText::processingStart);
    checkResultOpened();
}

void Offline::failResult (uint64_t generation, const juce::String& cause)
{
    const EventScope scope (*this);
    {
        const std::lock_guard<std::mutex> l (resultLock);
        if (generation != resultGeneration)
            return; // a CANCEL or a new processing start came first
    }
    if (getState() != RECEIVING)
        return;
    log (OfflineText::resultFailed + cause);
    reportError (OfflineText::causeResult);
    abandonResult();
    clearWaveform();
    failBatchRun();
    log (OfflineText::newState + juce::String (getStateName (state.load())));
}

void Offline::cancelWorker()
{
    const std::lock_guard<std::mutex> l (workerLock);
    if (worker != nullptr)
        worker->cancel = true;
}

void Offline::clearWaveform()
{
    const juce::ScopedLock sl (pathLock);
    waveformPath.clear();
}

bool Offline::beginLoad (int channels, double rate, std::shared_ptr<ChanList> chans)
{
    const EventScope scope (*this);
    const auto current = getState();
    if (current != IDLE)
    {
        log (OfflineText::loadRefusedState + juce::String (getStateName (current)));
        return false;
    }
    {
        const juce::ScopedLock sl (chanLock);
        log (OfflineText::resetPrefix + juce::String (getStateName (current)) + ", numInputChannels: "
             + juce::String (channels) + ", numOutputChannels: " + juce::String (channels));
        captureRate = rate;
        numInputChannels = channels;
        numOutputChannels = channels;
        publishOutChans (std::move (chans)); // LOAD_START finds them ready and keeps them
    }
    clearInChans();
    processEvent (LOAD_START);
    return getState() == LOADING;
}

void Offline::endUpload (const std::atomic<bool>& cancelled, bool failed)
{
    // A cancelled upload, or one whose engine is being reset, ends without an event: it could
    // only meet a later load's LOADING.
    const EventScope scope (*this, cancelled);
    if (! scope.isHeld() || cancelled.load() || getState() != LOADING)
        return;
    if (! failed)
    {
        processEvent (LOAD_STOP);
        return;
    }
    // An upload that lacks part of its file must not be ended as complete.
    processEvent (CANCEL);
    reportError (OfflineText::causeUploadShort);
    failBatchRun();
}

//==============================================================================
bool Offline::beginCapture() noexcept
{
    if (! changeState (ARMED, CAPTURING))
        return false;
    captureOverflowed = false; // before this thread's first capture() of the take
    captureEndPending = false;
    captureStartPending = true;
    return true;
}

bool Offline::endCapture() noexcept
{
    if (! changeState (CAPTURING, WAIT_FOR_CAPTURE_COMPLETE))
        return false;
    captureEndPending = true;
    return true;
}

void Offline::captureStarted()
{
    try
    {
        log (OfflineText::receivedEvent + juce::String (getEventName (PLAYBACK_START)));
        const EventScope scope (*this);
        // A take stopped already (a short play) is still uploaded; a cancelled one is not.
        const auto current = getState();
        if (captureStartPending.exchange (false) && (current == CAPTURING || current == WAIT_FOR_CAPTURE_COMPLETE))
            startCaptureWork();
        log (OfflineText::newState + juce::String (getStateName (state.load())));
    }
    catch (const std::exception& e)
    {
        log (OfflineText::exceptionPrefix + juce::String (e.what()));
    }
}

void Offline::capture (const float* const* channels, int numChannels, int from, int numSamples) noexcept
{
    // The flag goes up before the state and the list are read; whoever replaces the list waits
    // for it to go down before the old list goes (publishOutChans). A take that lost samples to
    // a full queue takes nothing more: the capture thread drops it whole rather than upload a
    // take with a hole in it.
    captureRunning.store (true);
    if (getState() == CAPTURING && from < numSamples && ! captureOverflowed.load (std::memory_order_relaxed))
        if (const ChanList* list = audioChans.load())
        {
            const auto count = (size_t) (numSamples - std::max (0, from));
            const int n = std::min (numChannels, (int) list->size());
            bool full = false;
            for (int i = 0; i < n; ++i)
                if (auto* chan = (*list)[(size_t) i].get())
                {
                    full = chan->queue.push (channels[i] + (numSamples - (int) count), count) < count || full;
                    chan->pushed.fetch_add (count, std::memory_order_relaxed);
                }
            if (full)
                captureOverflowed.store (true);
        }
    captureRunning.store (false);
}

//==============================================================================
bool Offline::holdsKeptResult() const
{
    return getState() == DISCONNECTED && resultKept.load() && hasResult();
}

void Offline::releaseKeptResult()
{
    try
    {
        const EventScope scope (*this);
        if (getState() == DISCONNECTED && resultKept.exchange (false))
            dropKeptResult();
    }
    catch (const std::exception& e)
    {
        log (OfflineText::exceptionPrefix + juce::String (e.what()));
    }
}

void Offline::dropKeptResult()
{
    resultCarried = false;
    std::vector<std::shared_ptr<OfflineChanIn>> oldChans;
    juce::File oldFile;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        oldChans.swap (inChans);
        writer.reset();
        oldFile = std::exchange (processedFile, juce::File());
        resultOpen = false;
        ++resultGeneration;
    }
    oldFile.deleteFile();
    clearWaveform();
    log (OfflineText::resultReleased);
}

bool Offline::hasResult() const
{
    const std::lock_guard<std::mutex> l (resultLock);
    return ! inChans.empty() && processedFile.existsAsFile();
}

//==============================================================================
std::shared_ptr<OfflineChanOut> Offline::getCaptureChannel (int channel) const
{
    const juce::ScopedLock sl (chanLock);
    return outChans != nullptr && channel >= 0 && channel < (int) outChans->size() ? (*outChans)[(size_t) channel]
                                                                                    : nullptr;
}

juce::File Offline::getPrivateFolder() const
{
    const juce::ScopedLock sl (chanLock);
    return folder.getFolder();
}

void Offline::useHostFormat()
{
    const juce::ScopedLock sl (chanLock);
    numInputChannels = hostInputs.load();
    numOutputChannels = hostOutputs.load();
    captureRate = hostRate.load();
}

void Offline::setupOutChans (size_t capacity)
{
    const juce::ScopedLock sl (chanLock);
    const int count = std::max (0, numInputChannels.load());
    const double rate = captureRate.load();

    if (outChans != nullptr && (int) outChans->size() == count && count > 0)
    {
        // The same inputs: unused channels are kept (their files, encoders and first chunks), with
        // an encoder at the new rate.
        bool used = false;
        for (const auto& chan : *outChans)
            used = used || chan->pushed.load() > 0 || chan->sent.load() > 0 || chan->queue.capacity() != capacity;
        if (! used)
        {
            for (const auto& chan : *outChans)
                chan->setSampleRate (rate);
            return;
        }
    }

    publishOutChans (makeOutChans (count, rate, capacity));
}

std::shared_ptr<Offline::ChanList> Offline::makeOutChans (int count, double rate, size_t capacity)
{
    const juce::ScopedLock sl (chanLock);
    if (count > 0 && ! folder.create())
        throw std::runtime_error (OfflineText::folderFailed);
    auto made = std::make_shared<ChanList>();
    for (int i = 0; i < count; ++i)
        made->push_back (std::make_shared<OfflineChanOut> (rate, folder, i, capacity));
    return made;
}

void Offline::clearOutChans()
{
    const juce::ScopedLock sl (chanLock);
    publishOutChans (nullptr);
}

void Offline::publishOutChans (std::shared_ptr<const ChanList> list)
{
    auto old = std::exchange (outChans, std::move (list));
    audioChans.store (outChans.get());
    while (captureRunning.load())
        std::this_thread::yield();
    // `old` goes here (or with the capture thread that still holds it), off the audio thread.
}

//==============================================================================
void Offline::reset (int numInputs, int numOutputs, double sampleRate)
{
    // Kept also while a take or a file is under way, so that the next arming prepares for the
    // host as it is then.
    hostInputs = numInputs;
    hostOutputs = numOutputs;
    hostRate = sampleRate;

    auto acts = [this] {
        const auto s = getState();
        return s == DISCONNECTED || s == IDLE || s == ARMED;
    };
    if (! acts())
        return;

    try
    {
        stopWorkers();

        const EventScope scope (*this);
        const auto current = getState();
        if (! acts())
            return;
        {
            const juce::ScopedLock sl (chanLock);
            log (OfflineText::resetPrefix + juce::String (getStateName (current)) + ", numInputChannels: "
                 + juce::String (numInputs) + ", numOutputChannels: " + juce::String (numOutputs));
            captureRate = sampleRate;
            numInputChannels = numInputs;
            numOutputChannels = numOutputs;
        }
        // A result finished before the connection was lost stays until the engine connects
        // again, so that the processing it cost is not lost with the connection.
        if (current != DISCONNECTED || ! resultKept.load())
            clearInChans();

        // An armed engine keeps channels ready for the inputs it has now, so that the playback
        // start on the audio thread finds them made.
        if (current != ARMED)
            clearOutChans();
        else if (! prepareCapture (captureQueueCapacity.load()))
            changeState (ARMED, IDLE);
    }
    catch (const std::exception& e)
    {
        log (OfflineText::exceptionPrefix + juce::String (e.what()));
    }
}

//==============================================================================
void Offline::startWorker (std::function<void (const std::atomic<bool>&)> body)
{
    const std::lock_guard<std::mutex> l (workerLock);
    reapFinishedWorkers();
    if (worker != nullptr)
    {
        worker->cancel = true;
        retired.push_back (std::move (worker));
    }
    auto next = std::make_unique<Worker>();
    auto* w = next.get();
    w->thread = std::thread ([w, body = std::move (body)] {
        juce::Thread::setCurrentThreadName ("Offline worker");
        body (w->cancel);
        w->done = true;
    });
    worker = std::move (next);
}

void Offline::reapFinishedWorkers()
{
    for (auto it = retired.begin(); it != retired.end();)
    {
        if ((*it)->done.load())
        {
            (*it)->thread.join();
            it = retired.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

void Offline::stopWorkers()
{
    std::vector<std::unique_ptr<Worker>> all;
    {
        const std::lock_guard<std::mutex> l (workerLock);
        all.swap (retired);
        if (worker != nullptr)
            all.push_back (std::move (worker));
    }
    for (auto& w : all)
        w->cancel = true;
    for (auto& w : all)
        if (w->thread.joinable())
            w->thread.join();
}

bool Offline::isWorkerRunning() const
{
    const std::lock_guard<std::mutex> l (workerLock);
    return worker != nullptr && ! worker->done.load();
}

//==============================================================================
void Offline::runCapture (const std::atomic<bool>& cancelled, std::shared_ptr<const ChanList> chans)
{
    // A pass takes at least 2048 samples per channel, and a quarter of what waits when more does,
    // so that a queue that has grown (a slow server, a high rate) is worked down.
    constexpr size_t maxPass = (size_t) OfflineChanOut::maxRetrieve;
    const ChanList none;
    const ChanList& list = chans != nullptr ? *chans : none;
    CodecPackets packets;
    Outgoing outgoing;

    bool overflowed = false;
    try
    {
        for (;;)
        {
            if (cancelled.load())
                break;
            if (captureOverflowed.load())
            {
                overflowed = true;
                break;
            }

            // Read before the pass: once the state is past CAPTURING and the audio thread is out
            // of capture(), nothing more arrives, so a pass that then finds nothing is the last.
            const bool ended = getState() >= WAIT_FOR_CAPTURE_COMPLETE && ! captureRunning.load();

            bool moved = false, more = false;
            for (size_t i = 0; i < list.size(); ++i)
            {
                auto& chan = *list[i];
                const size_t waiting = chan.queue.read_available();
                const size_t n = std::min (waiting, std::clamp (waiting / 4, (size_t) capturePassSamples, maxPass));
                if (n == 0)
                {
                    chan.queue.prepare(); // a take that has just begun finds its next chunks ready
                    continue;
                }
                packets.clear();
                chan.retrieve (packets, (int) n);
                if (chan.takeWriteFailure())
                    log (OfflineText::rawWriteFailed + chan.getRawFile().getFullPathName());
                sendPackets ((int) i, packets, outgoing);
                moved = true;
                more = more || waiting - n >= (size_t) capturePassSamples;
            }
            if (ended && ! moved)
                break;
            if (! more)
                std::this_thread::sleep_for (std::chrono::milliseconds (capturePassMs));
        }

        // The samples still in the encoders go out before the upload ends; a take that lost
        // samples went on until its last pass, and is dropped.
        overflowed = overflowed || captureOverflowed.load();
        if (! cancelled.load() && ! overflowed)
            flushAndSend (list, list.size(), packets, outgoing);
    }
    catch (const std::exception& e)
    {
        log (OfflineText::captureFailed + juce::String (e.what()));
    }

    if (overflowed)
    {
        bool starved = false;
        for (const auto& chan : list)
            starved = starved || chan->queue.wasStarved();
        failCapture (cancelled, starved);
        return;
    }
    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD_END, true);
}

void Offline::failCapture (const std::atomic<bool>& cancelled, bool starved)
{
    // Never ended as complete: the server is told to stop (CANCEL), so nothing is processed,
    // and the user and the log hear why.
    const EventScope scope (*this, cancelled);
    const auto current = getState();
    if (! scope.isHeld() || cancelled.load() || (current != CAPTURING && current != WAIT_FOR_CAPTURE_COMPLETE))
        return;
    log (starved ? OfflineText::captureStarved : OfflineText::captureOverflow);
    processEvent (CANCEL);
    reportError (starved ? OfflineText::causeStarved : OfflineText::causeOverflow);
}

bool Offline::dropTakeHostGone (double silentMs)
{
    const EventScope scope (*this);
    if (getState() != CAPTURING)
        return false;
    log (OfflineText::captureHostGone + juce::String (silentMs, 0) + OfflineText::captureHostGoneEnd);
    processEvent (CANCEL);
    reportError (OfflineText::causeHostGone + juce::String (silentMs / 1000.0, 1) + OfflineText::causeHostGoneEnd);
    return true;
}

void Offline::reportError (const juce::String& cause)
{
    {
        const juce::ScopedLock sl (causeLock);
        errorCause = cause;
    }
    sendActionMessage (OfflineText::offlineError);
}

juce::String Offline::getErrorCause() const
{
    const juce::ScopedLock sl (causeLock);
    return errorCause;
}

void Offline::sendPackets (int channel, const CodecPackets& packets, Outgoing& outgoing)
{
    if (packets.empty())
        return;
    auto target = getSender();
    if (target == nullptr)
        return;
    // One socket write for all of them. The messages of the last batch are filled anew (their
    // data keeps its memory) unless something still holds one; the sender frames them before
    // it returns.
    auto& made = outgoing.made;
    auto& batch = outgoing.batch;
    batch.clear();
    for (size_t k = 0; k < packets.size(); ++k)
    {
        const auto& packet = *packets[k];
        if (k < made.size() && made[k].use_count() == 1)
        {
            auto* audio = made[k]->mutable_offline_audio();
            audio->set_channel (channel);
            audio->set_data (packet.data(), packet.size());
        }
        else
        {
            auto message = Messages::makeOfflineAudio (channel, packet.data(), packet.size());
            if (k < made.size())
                made[k] = std::move (message);
            else
                made.push_back (std::move (message));
        }
        batch.push_back (made[k]);
    }
    target->sendNowInTurn (batch, ClientAudio::msg_base::OFFLINE);
    batch.clear();
}

void Offline::flushAndSend (const ChanList& list, size_t count, CodecPackets& packets, Outgoing& outgoing)
{
    for (size_t i = 0; i < count && i < list.size(); ++i)
    {
        packets.clear();
        list[i]->flush (packets);
        if (list[i]->takeWriteFailure())
            log (OfflineText::rawWriteFailed + list[i]->getRawFile().getFullPathName());
        sendPackets ((int) i, packets, outgoing);
    }
}

//==============================================================================
void Offline::receiveMsg (std::shared_ptr<ClientAudio::msg_base> message)
{
    if (message == nullptr)
        return;

    if (message->msg_type() == ClientAudio::msg_base::OFFLINE)
    {
        const auto& offline = message->sub_msg_case() == ClientAudio::msg_base::kOffline
                                  ? message->offline()
                                  : ClientAudio::msg_offline::default_instance();
        switch (offline.cmd())
        {
            case ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE:
                processEvent (CAPTURE_COMPLETE);
                log (OfflineText::captureComplete);
                break;
            case ClientAudio::msg_offline::OFFLINE_PROCESS_DONE:
                processEvent (PROCESS_COMPLETE);
                log (OfflineText::processComplete);
                break;
            default:
                break;
        }
    }
    else if (message->msg_type() == ClientAudio::msg_base::OFFLINE_AUDIO)
    {
        receiveAudio (message->sub_msg_case() == ClientAudio::msg_base::kOfflineAudio
                          ? message->offline_audio()
                          : ClientAudio::msg_offline_audio::default_instance());
    }
}

void Offline::sendOfflineCmd (ClientAudio::msg_offline_offline_cmd_e cmd, bool now)
{
    log (OfflineText::sendCmd + juce::String ((int) cmd));

    Messages::MsgPtr message;
    if (cmd == ClientAudio::msg_offline::OFFLINE_UPLOAD)
        message = Messages::makeOfflineUpload (captureRate.load());
    else if (cmd == ClientAudio::msg_offline::OFFLINE_PROCESS)
        message = Messages::makeOfflineProcess (outputRate.load());
    else
    {
        if (cmd != ClientAudio::msg_offline::OFFLINE_STOP && cmd != ClientAudio::msg_offline::OFFLINE_UPLOAD_END)
            log (OfflineText::sendCmdUnknown);
        message = Messages::makeOfflineCmd (cmd);
    }

    auto target = getSender();
    if (target == nullptr)
        return;

    if (now)
    {
        // Inside a transition the frame waits until the transition has left its lock.
        if (eventOwner.load() == std::this_thread::get_id())
            sendNowAfter.push_back (std::move (message));
        else
            target->sendNowInTurn ({ std::move (message) }, ClientAudio::msg_base::OFFLINE);
        return;
    }

    try
    {
        target->send (message);
    }
    catch (const std::exception& e)
    {
        // A queue this full means a connection that no longer drains: let it go, so that the
        // Session handles the loss.
        log (OfflineText::sendCmdFailed + juce::String (e.what()));
        target->dropConnection();
    }
}

void Offline::setSender (std::shared_ptr<Sender> newSender)
{
    std::shared_ptr<Sender> old;
    {
        const std::lock_guard<std::mutex> l (senderLock);
        old = std::exchange (sender, std::move (newSender));
    }
    // old goes here, outside the lock: dropping the last reference ends the Sender's thread.
}

std::shared_ptr<Sender> Offline::getSender() const
{
    const std::lock_guard<std::mutex> l (senderLock);
    return sender;
}
