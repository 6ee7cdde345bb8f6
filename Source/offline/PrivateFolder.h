#pragma once

#include <juce_core/juce_core.h>

/** A temporary folder that only this user can enter (mode 0700, made by mkdtemp under $TMPDIR,
    else /tmp), for the offline engine's raw capture files and results. Files in it are made
    with O_CREAT | O_EXCL | O_NOFOLLOW and mode 0600, so a name planted beforehand, a symbolic
    link among them, is never opened: the next free name is taken instead.

    Ownership: one per offline engine, made on first use; destroying it removes the files left
    in it (a link is removed, never followed) and the folder. Not thread-safe: its owner uses it
    under its own lock. */
class PrivateFolder
{
public:
    PrivateFolder() = default;
    ~PrivateFolder();

    // [any] under the owner's lock
    /** Makes the folder unless it exists; false when it cannot be made. */
    bool create();

    /** The folder, or a default File before create() succeeded. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** Opens a new file for writing, named stem + a number + extension; returns its descriptor
        (close it yourself) and its path, or -1 when none could be made. */
    int createFile (const juce::String& stem, const juce::String& extension, juce::File& made);

private:
    juce::File folder;
    int nextNumber = 1;

    JUCE_DECLARE_NON_COPYABLE (PrivateFolder)
};
