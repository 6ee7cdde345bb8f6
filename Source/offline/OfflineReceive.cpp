// The offline engine's receiving side: the result channels, the result file and the processed
// audio that arrives for them, and how a result that cannot be kept is abandoned.
#include "offline/Offline.h"

#include "offline/OfflineChanIn.h"
#include "offline/OfflineResultWriter.h"
#include "offline/OfflineTexts.h"

#include <algorithm>
#include <limits>

namespace
{
// At 48 kHz an expected length of 480000 samples (10 s) gives a limit of 960000 + 2880000 =
// 3840000, or 80 s; the fixed minute gives short takes room that doubling alone would not.
constexpr double runawaySeconds = 60.0; // a channel may exceed twice the expected length by this
constexpr double apartSeconds = 10.0;   // channels may lie this far apart at most
}

// Must run before setupWavFile(), which takes the file's channel count from the channels made
// here. They are built before the lock is taken, so receivers wait only for the swap, and the
// result stays closed until the file is set up.
void Offline::setupInChans()
{
    const auto expected = expectedOutputLength.load();
    const int perPoint = OfflineChanIn::samplesPerPointFor (expected, displayWidth.load());
    const double rate = outputRate.load();

    std::vector<std::shared_ptr<OfflineChanIn>> made;
    for (int i = 0; i < std::max (0, numOutputChannels.load()); ++i)
        made.push_back (std::make_shared<OfflineChanIn> (rate, perPoint));

    const std::lock_guard<std::mutex> l (resultLock);
    inChans.swap (made);
    resultOpen = false;
    resultRate = rate;
    resultExpected = expected;
    // `made` (the previous channels) goes here, once nothing uses them.
}

// Takes the old result away under resultLock, deletes and creates files without it, then publishes
// the new writer under it again. When creation fails there is no writer, and resultFailure holds
// the reason.
void Offline::setupWavFile()
{
    const auto madeAt = juce::Time::getCurrentTime();

    std::unique_ptr<OfflineResultWriter> old;
    juce::File oldFile;
    int channels = 0;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        old = std::move (writer);
        oldFile = std::exchange (processedFile, juce::File());
        resultOpen = false;
        resultFailed = false;
        resultFailure.clear();
        ++resultGeneration;
        channels = (int) inChans.size();
    }
    // Comes before the deletion because destroying the writer still rewrites the header and closes
    // the file.
    old.reset();
    oldFile.deleteFile();

    std::unique_ptr<OfflineResultWriter> next;
    juce::String failure;
    try
    {
        const juce::ScopedLock sl (chanLock); // the private folder
        next = std::make_unique<OfflineResultWriter> (folder, outputRate.load(), channels, madeAt);
    }
    catch (const std::exception& e)
    {
        failure = e.what();
    }

    const std::lock_guard<std::mutex> l (resultLock);
    writer = std::move (next);
    processedFile = writer != nullptr ? writer->getFile() : juce::File();
    resultFailure = failure;
    // Opened even without a writer: that combination is what checkResultOpened() reports, and
    // receiveAudio() fails on it at its first write.
    resultOpen = true;
}

// Reports a file that could not be made, and does so once per result: resultFailed is set under
// the lock, so a second call returns early.
void Offline::checkResultOpened()
{
    uint64_t generation = 0;
    juce::String failure;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        if (writer != nullptr || ! resultOpen || resultFailed)
            return;
        resultFailed = true;
        failure = OfflineText::resultNoFile + resultFailure;
        generation = resultGeneration;
    }
    failResult (generation, failure);
}

// Adds a packet to its channel's pending samples, then writes the stretch that every channel
// already has. With 960 samples pending on one channel and 480 on the other, 480 frames are
// written and 480 samples wait on the first.
void Offline::receiveAudio (const ClientAudio::msg_offline_audio& audio)
{
    juce::String failure;
    uint64_t generation = 0;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        // Audio counts only for a result being received: not after its end (the file is
        // complete), nor after a failure, a CANCEL or a lost connection.
        if (! resultOpen || resultFailed || getState() != RECEIVING)
            return;
        const int ch = audio.channel();
        if (ch < 0 || ch >= (int) inChans.size())
            return;

        auto& chan = *inChans[(size_t) ch];
        const auto& data = audio.data();
        if (chan.add (data.data(), (int) data.size()) == OfflineChanIn::Added::silence)
            log (OfflineText::resultStoodIn + juce::String (ch));

        const auto limit = 2 * resultExpected + (uint64_t) (runawaySeconds * resultRate);
        if (chan.received.load() > limit)
        {
            failure = OfflineText::resultRunaway + juce::String (ch);
        }
        else
        {
            // At least one channel exists here, since the index passed the check above, so n
            // becomes a real size.
            size_t n = std::numeric_limits<size_t>::max(), most = 0;
            for (const auto& c : inChans)
            {
                n = std::min (n, c->pending.size());
                most = std::max (most, c->pending.size());
            }
            if (n > 0)
            {
                writeChannels.clear();
                for (const auto& c : inChans)
                    writeChannels.push_back (c->pending.data());
                if (writer == nullptr || ! writer->write (writeChannels.data(), (int) n))
                {
                    log (OfflineText::resultWriteFailed);
                    failure = writer != nullptr ? writer->getErrorText() : juce::String (OfflineText::resultWriteFailed);
                }
                for (const auto& c : inChans)
                    c->dropPending (n);
            }
            // Measures what the longest channel still holds after the write: at 48 kHz 480000
            // samples are allowed, one more fails the result. A write error noted above keeps its
            // own text.
            if (failure.isEmpty() && (double) (most - n) > apartSeconds * resultRate)
                failure = OfflineText::resultApart;
        }
        if (failure.isEmpty())
            return;
        resultFailed = true;
        generation = resultGeneration;
    }
    failResult (generation, failure);
}

// True only when the writer finished without an error. False also for a failure noted earlier,
// which is not reported again here. The file is as long as the shortest channel; samples still
// pending on others are logged but not written.
bool Offline::finishResult()
{
    juce::String failure;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        resultOpen = false;
        for (size_t i = 0; i < inChans.size(); ++i)
        {
            const auto& chan = *inChans[i];
            const auto received = chan.received.load();
            log (OfflineText::resultChannel + juce::String ((int) i) + ": received " + juce::String (received) + " of "
                 + juce::String (resultExpected) + " expected samples, " + juce::String (chan.stoodIn)
                 + " undecodable packets, " + juce::String (chan.pending.size()) + " not matched by every channel");
            // A gap of up to one frame goes unlogged; a larger one is logged but does not fail the
            // result. The subtraction cannot wrap, because received is below expected here.
            if (received + (uint64_t) OfflineChanIn::frameSamples < resultExpected)
                log (OfflineText::resultShort + juce::String ((int) i) + " by " + juce::String (resultExpected - received)
                     + " samples");
        }
        if (resultFailed)
            return false;
        if (writer == nullptr)
            failure = OfflineText::resultNoFile + resultFailure;
        else if (! writer->finish())
            failure = writer->getErrorText();
        if (failure.isEmpty())
            return true;
        resultFailed = true;
    }
    log (OfflineText::resultWriteFailed);
    log (OfflineText::resultFailed + failure);
    reportError (OfflineText::causeResult);
    return false;
}

// Detaches everything under the lock first, so that audio still arriving finds the result closed,
// then deletes the file outside it.
void Offline::abandonResult()
{
    std::vector<std::shared_ptr<OfflineChanIn>> oldChans;
    std::unique_ptr<OfflineResultWriter> oldWriter;
    juce::File oldFile;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        oldChans.swap (inChans);
        oldWriter = std::move (writer);
        oldFile = std::exchange (processedFile, juce::File());
        resultOpen = false;
        ++resultGeneration;
    }
    resultCarried = false;
    oldWriter.reset();
    oldFile.deleteFile();
    sendActionMessage (OfflineText::processingStop);
    setState (IDLE);
    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_STOP, false);
}

// Drops the channels but leaves the writer and the processed file, so getProcessedFile() still
// returns the result.
void Offline::clearInChans()
{
    std::vector<std::shared_ptr<OfflineChanIn>> old;
    const std::lock_guard<std::mutex> l (resultLock);
    old.swap (inChans);
    resultOpen = false;
}

juce::File Offline::getProcessedFile() const
{
    const std::lock_guard<std::mutex> l (resultLock);
    return processedFile;
}

std::shared_ptr<OfflineChanIn> Offline::getResultChannel (int channel) const
{
    const std::lock_guard<std::mutex> l (resultLock);
    return channel >= 0 && channel < (int) inChans.size() ? inChans[(size_t) channel] : nullptr;
}

int Offline::getNumResultChannels() const
{
    const std::lock_guard<std::mutex> l (resultLock);
    return (int) inChans.size();
}
