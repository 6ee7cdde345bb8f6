/*
 * Asks the user for files through whichever runner is in force and hands the result to the caller
 * only while the asking component still exists. choose() wraps the continuation in that check and
 * gives it to run() of the current runner; the product's runner turns the mode into browser flags,
 * launches a chooser and holds it in a list until its answer has been delivered. install() and
 * current() share one pointer, where null stands for the product's runner.
 */
#include "ui/FileChooserRunner.h"

#include <memory>
#include <vector>

namespace
{
int flagsFor (FileChooserRunner::Mode mode)
{
    using B = juce::FileBrowserComponent;
    switch (mode)
    {
        case FileChooserRunner::Mode::openFile: return B::openMode | B::canSelectFiles;
        case FileChooserRunner::Mode::openFiles: return B::openMode | B::canSelectFiles | B::canSelectMultipleItems;
        case FileChooserRunner::Mode::saveFile: return B::saveMode | B::canSelectFiles;
        case FileChooserRunner::Mode::chooseFolder: return B::openMode | B::canSelectDirectories;
    }
    // Reached only by a value outside the enum, which then behaves as openFile.
    return B::openMode | B::canSelectFiles;
}

/** The framework's file chooser, launched asynchronously. Keeps each chooser alive until it
    has answered. */
class AsyncFileChooserRunner : public FileChooserRunner
{
protected:
    void run (const Chooser& request, std::function<void (const juce::Array<juce::File>&)> answer) override
    {
        auto chooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.patterns,
                                                            request.nativeDialog, false, nullptr);
        // Taken before the move, and still valid when the vector grows, because that moves the
        // owning pointers and not the choosers.
        auto* raw = chooser.get();
        open.push_back (std::move (chooser));

        raw->launchAsync (flagsFor (request.mode), [this, raw, answer = std::move (answer)] (const juce::FileChooser& fc)
                          {
                              answer (fc.getResults());
                              // The chooser is still inside this call: drop it on a later turn.
                              juce::MessageManager::callAsync ([this, raw] { release (raw); });
                          });
    }

private:
    // Matches by address, since several choosers may be open at once; with no match the list stays
    // as it is.
    void release (juce::FileChooser* chooser)
    {
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->get() == chooser)
            {
                open.erase (it);
                return;
            }
    }

    std::vector<std::unique_ptr<juce::FileChooser>> open;
};

FileChooserRunner* installed = nullptr;
} // namespace

FileChooserRunner& FileChooserRunner::current()
{
    static AsyncFileChooserRunner product;
    return installed != nullptr ? *installed : product;
}

FileChooserRunner* FileChooserRunner::install (FileChooserRunner* runner)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* previous = installed;
    installed = runner;
    return previous;
}

void FileChooserRunner::choose (juce::Component& requester, const Chooser& chooser, Continuation continuation)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    juce::Component::SafePointer<juce::Component> asker (&requester);
    current().run (chooser, [asker, continuation = std::move (continuation)] (const juce::Array<juce::File>& chosen)
                   {
                       // The pointer turns null when the requester is deleted, so the chosen files
                       // are then dropped.
                       if (asker != nullptr && continuation)
                           continuation (chosen);
                   });
}
