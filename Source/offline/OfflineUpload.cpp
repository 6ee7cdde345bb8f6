// The offline engine's wave file loading and its upload thread.
#include "offline/Offline.h"

#include "offline/OfflineTexts.h"
#include "offline/WaveLoader.h"
#include "protocol/Sender.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

// Goes from refusals that leave the engine untouched to steps that change it: state, the loading
// flag, the file, the channel list, then beginLoad and the worker. True means only that runUpload
// has been handed to a worker, not that the file has been sent. Each refusal or failure gives
// false.
bool Offline::loadAudio (juce::File file)
{
    try
    {
        if (batchState.load() == 2)
        {
            bool marked = false;
            {
                const juce::ScopedLock sl (batchLock);
                const int index = batchIndex.load();
                if (index >= 0 && index < (int) batchFiles.size())
                {
                    batchFiles[(size_t) index].status = 1;
                    marked = true;
                }
            }
            // The message goes out after batchLock is released, so a listener that takes the same
            // lock is not called from inside it; marked carries the answer out of the block.
            if (marked)
                sendActionMessage (OfflineText::loadingAudio);
        }

        // Outside IDLE a worker may be uploading: it is left alone.
        if (const auto current = getState(); current != IDLE)
        {
            log (OfflineText::loadRefusedState + juce::String (getStateName (current)));
            return false;
        }
        // The exchange tests and claims the flag in one step, so of two calls that both saw IDLE
        // only one goes on.
        if (loading.exchange (true))
        {
            log (OfflineText::loadRefusedBusy);
            return false;
        }
        // Made only after the flag was won, so a refused call never clears the flag of the call
        // that holds it. From here each return and each exception frees it.
        struct Release
        {
            std::atomic<bool>& flag;
            ~Release() { flag = false; }
        } const release { loading };

        // Everything that can fail happens before the engine changes.
        auto opened = WaveLoader::open (file, hostInputs.load());
        if (opened.loader == nullptr)
        {
            const bool count = opened.refusal == WaveLoader::Refusal::count;
            log ((count ? OfflineText::loadRefusedCount : OfflineText::loadRefusedFormat) + opened.reason + ", "
                 + file.getFullPathName());
            sendActionMessage (count ? OfflineText::loadFailedCount : OfflineText::loadFailedFormat);
            return false;
        }
        // Shared because the worker's lambda holds its own copy, which keeps the file open after
        // this function returns.
        const std::shared_ptr<WaveLoader> wave = std::move (opened.loader);
        if (wave->getLength() < wave->getClaimedLength())
            log (OfflineText::loadShortData + juce::String (wave->getClaimedLength()) + OfflineText::loadShortDataHeld
                 + juce::String (wave->getLength()));

        std::shared_ptr<ChanList> chans;
        try
        {
            chans = makeOutChans (wave->getNumChannels(), wave->getSampleRate(), (size_t) uploadBlockSamples);
        }
        catch (const std::bad_alloc&)
        {
            log (OfflineText::prepareFailed + juce::String ("out of memory"));
            reportError (OfflineText::causeUploadPrepare);
            return false;
        }
        catch (const std::exception& e)
        {
            log (OfflineText::prepareFailed + juce::String (e.what()));
            reportError (OfflineText::causeUploadPrepare);
            return false;
        }

        // In IDLE a worker still held has been told to stop and ends within its block.
        stopWorkers();
        if (! beginLoad (wave->getNumChannels(), wave->getSampleRate(), chans))
            return false;

        try
        {
            std::shared_ptr<const ChanList> list = chans;
            // Taken here and not in the worker, so a later load cannot change the number that
            // runUpload compares with loadResetsDone.
            const uint64_t load = loadsStarted.load();
            startWorker ([this, wave, list, load] (const std::atomic<bool>& cancelled) { runUpload (cancelled, wave, list, load); });
        }
        catch (const std::exception& e)
        {
            log (OfflineText::uploadFailed + juce::String (e.what()));
            // beginLoad has already succeeded here, so returning alone is not enough, as it was
            // for the refusals above: the state machine has to hear that no upload follows.
            processEvent (CANCEL);
            reportError (OfflineText::causeUploadPrepare);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        log (OfflineText::exceptionPrefix + juce::String (e.what()));
    }
    catch (...)
    {
        log (OfflineText::exceptionPrefix + juce::String ("unknown"));
    }
    return false;
}

// Runs on the worker: waits for this load's reset if asked to, then reads the file block by block,
// passes each channel's samples through its encoder and sends the packets. Cancellation and state
// are looked at before each block, so a stop takes effect within one block and its pause.
void Offline::runUpload (const std::atomic<bool>& cancelled, std::shared_ptr<WaveLoader> file,
                         std::shared_ptr<const ChanList> chans, uint64_t load)
{
    // Stands in for a null list, so the reference below has something to bind to and the loops
    // simply find no channels.
    const ChanList none;
    const ChanList& list = chans != nullptr ? *chans : none;
    const int64_t length = file->getLength();
    bool complete = false, failed = false;

    try
    {
        for (const auto& chan : list)
            chan->total = (uint64_t) length;

        juce::AudioBuffer<float> block (std::max (1, file->getNumChannels()), uploadBlockSamples);
        // The smaller count keeps the index inside both the channel list and the block's channels.
        const size_t numChannels = std::min (list.size(), (size_t) file->getNumChannels());
        CodecPackets packets;
        Outgoing outgoing;
        int64_t remaining = length;
        bool stopped = false;

        if (uploadWaitsForReset.load())
        {
            // This load's reset is the load-th one asked for: resets are done in the order
            // their loads started.
            const auto resetCame = [this, load] { return loadResetsDone.load() >= load; };
            // A steady clock, so setting the system time neither shortens nor stretches the wait.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (loadResetWaitMs);
            while (! resetCame() && ! cancelled.load() && getState() == LOADING && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            // Asked again because the loop also ends on a reset, a cancellation or a state change;
            // only a real timeout may go on without the reset.
            if (! resetCame() && ! cancelled.load() && getState() == LOADING)
            {
                log (OfflineText::uploadWithoutReset);
                // A notice that never came must not hold back every later load too.
                auto done = loadResetsDone.load();
                // Only ever raises the counter: with load 3 and done 1 it becomes 3, but if
                // another thread has meanwhile made it 4, the failed exchange reloads done and the
                // loop ends with 4 kept.
                while (done < load && ! loadResetsDone.compare_exchange_weak (done, load))
                {
                }
            }
            // What the reset queued (the server's reset, the codec) goes out before the file.
            if (auto target = getSender())
                target->sendNowInTurn ({}, Sender::anyType);
        }

        while (remaining > 0)
        {
            if (cancelled.load())
            {
                stopped = true;
                break;
            }
            if (getState() != LOADING) // disconnected: the server is told, the upload ends
            {
                sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_STOP, false);
                stopped = true;
                break;
            }

            // The read position is length - remaining. If blocks were 1024 frames, a file of 2500
            // would be read from 0, 1024 and 2048, with 452 frames in the last block.
            const int n = (int) std::min<int64_t> (remaining, uploadBlockSamples);
            if (! file->read (block.getArrayOfWritePointers(), length - remaining, n))
                throw std::runtime_error (OfflineText::fileReadFailed);

            for (size_t i = 0; i < numChannels; ++i)
            {
                auto& chan = *list[i];
                // The packet list is reused for all channels, so without this one channel's
                // packets would go out again under the next one's index.
                packets.clear();
                chan.retrieveFrom (block.getReadPointer ((int) i), n, packets); // the file's samples skip the queue
                // A failed write to the raw file is only logged; the channel's packets are still
                // sent.
                if (chan.takeWriteFailure())
                    log (OfflineText::rawWriteFailed + chan.getRawFile().getFullPathName());
                sendPackets ((int) i, packets, outgoing);
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (uploadPauseMs));
            remaining -= n;
        }

        // The samples still in the encoders go out before the upload ends.
        complete = ! stopped && ! cancelled.load() && getState() == LOADING;
        if (complete)
            flushAndSend (list, numChannels, packets, outgoing);
    }
    catch (const std::exception& e)
    {
        log (OfflineText::uploadFailed + juce::String (e.what()));
        failed = true;
    }

    // A stopped or cancelled upload skips endUpload. If flushAndSend threw, complete and failed
    // are both true, and failed is what endUpload is told.
    if (complete || failed)
        endUpload (cancelled, failed);
}
