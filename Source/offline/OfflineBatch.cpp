// The offline engine's batch run: what happens when a listed file's result has arrived, and how
// a run ends.
#include "offline/Offline.h"

#include "offline/OfflineTexts.h"
#include "settings/AtomicFileWriter.h"

namespace
{
/** Sets an item's status when the list still holds it. Under the batch lock. */
void mark (std::vector<Offline::BatchItem>& items, int index, int status)
{
    if (index >= 0 && index < (int) items.size())
        items[(size_t) index].status = status;
}
} // namespace

// Copies the finished result into the batch folder, then either loads the next listed file or ends
// the run. Each lock is held just long enough to read or update shared fields, so the copy, the
// logging and loadAudio() run with neither held.
void Offline::batchStep()
{
    juce::File result;
    {
        const std::lock_guard<std::mutex> l (resultLock);
        result = processedFile;
    }

    juce::File input, folder;
    const int index = batchIndex.load();
    bool running = false;
    {
        const juce::ScopedLock sl (batchLock);
        // State 2 is a run in progress. The range check covers a list that was emptied after the
        // index was read.
        running = batchState.load() == 2 && index >= 0 && index < (int) batchFiles.size();
        if (running)
        {
            input = batchFiles[(size_t) index].file;
            folder = batchOutputDir;
        }
    }
    if (! running)
    {
        // The run was closed meanwhile (its CANCEL follows): the result stays as a single one.
        setState (PROCESSED);
        sendActionMessage (OfflineText::processingStop);
        return;
    }

    const auto written = copyBatchResult (result, input, folder);
    juce::File next;
    bool more = false;
    {
        const juce::ScopedLock sl (batchLock);
        // If closeBatch() emptied the list during the copy, mark() changes nothing and `more`
        // stays false, so the step ends below without reaching for a next entry.
        mark (batchFiles, index, written != juce::File() ? 2 : 3);
        if (written != juce::File())
        {
            // The index moves on only after a successful write; otherwise it stays on the item
            // just given status 3.
            batchIndex = index + 1;
            more = index + 1 < (int) batchFiles.size();
            if (more)
                next = batchFiles[(size_t) index + 1].file;
        }
    }

    // Takes -1 when the current item already has its status, or the index of a next file that
    // could not be started, which then gets status 3. endBatchRun() goes first, so batchDone is
    // sent before processingStop.
    auto endAt = [this] (int failedIndex) {
        if (failedIndex >= 0)
        {
            const juce::ScopedLock sl (batchLock);
            mark (batchFiles, failedIndex, 3);
        }
        endBatchRun();
        setState (PROCESSED);
        sendActionMessage (OfflineText::processingStop);
    };

    if (written == juce::File())
    {
        log (OfflineText::batchNotWritten + input.getFullPathName() + " into " + folder.getFullPathName());
        endAt (-1);
        return;
    }
    log (OfflineText::batchWritten + written.getFullPathName());

    if (! more)
    {
        endAt (-1);
        return;
    }
    if (! next.existsAsFile())
    {
        log (OfflineText::batchFileMissing + next.getFullPathName());
        endAt (index + 1);
        return;
    }

    setState (IDLE);
    if (loadAudio (next))
    {
        sendActionMessage (OfflineText::processingStop);
        return;
    }
    log (OfflineText::batchLoadRefused + next.getFullPathName());
    endAt (index + 1);
}

juce::File Offline::copyBatchResult (const juce::File& result, const juce::File& input, const juce::File& folder)
{
    // The name comes from the input's file name alone; its folder plays no part.
    const auto stem = input.getFileNameWithoutExtension() + OfflineText::batchResultSuffix;
    // For an input `take.flac`, attempt 1 gives `take`, the suffix and `.wav`; attempt 3 puts `
    // (3)` before `.wav`.
    return AtomicFileWriter::copyToNewFile (result, folder, [stem] (int attempt) {
        return attempt == 1 ? stem + ".wav" : stem + " (" + juce::String (attempt) + ").wav";
    });
}

void Offline::endBatchRun()
{
    {
        const juce::ScopedLock sl (batchLock);
        // Only state 2 moves on to 3, so a run already closed or failed sends no second batchDone
        // from here.
        if (batchState.load() != 2)
            return;
        batchState = 3;
    }
    sendActionMessage (OfflineText::batchDone);
}

void Offline::failBatchRun()
{
    int index = -1;
    {
        const juce::ScopedLock sl (batchLock);
        if (batchState.load() != 2)
            return;
        index = batchIndex.load();
        mark (batchFiles, index, 3);
        batchState = 3;
    }
    log (OfflineText::batchFailed + juce::String (index));
    sendActionMessage (OfflineText::batchDone);
}

void Offline::closeBatch()
{
    {
        const juce::ScopedLock sl (batchLock);
        // A list still filled in state 0 is cleared and announced; only an empty one in state 0
        // returns silently.
        if (batchState.load() == 0 && batchFiles.empty())
            return;
        batchState = 0;
        batchFiles.clear();
    }
    sendActionMessage (OfflineText::batchDone);
}
