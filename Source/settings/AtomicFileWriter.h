#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>

/** Replaces a file's whole content in one step: the bytes go to a new owner-only file (read and
    write for the owner, nothing for anyone else) beside the target, are flushed to the disk and
    the new file is renamed over the target. A reader sees the old content or the new, never a
    part; a failure (no room, no rights, a missing folder) leaves the target as it was and no
    temporary file behind.

    For the files this plug-in writes: the user settings, preset files, offline results (copied
    in blocks, with the usual rights of a new file: a saved result is the user's own document).

    copyToNewFile() is its counterpart for files that must never replace anything (a batch run's
    results beside the user's own files): the source is streamed into a temporary file in the
    folder, flushed, and then given the first free name, so that a file that exists, or one that
    appears while the copy runs, is left as it is.

    @code
    if (! AtomicFileWriter::writeText (file, xml.toString()))
        log ("could not write " + file.getFullPathName());
    @endcode

    No instances; no state. Two writers of one target in one process must take turns themselves:
    the last rename wins. [any] */
class AtomicFileWriter
{
public:
    /** Writes `numBytes` bytes from `data` as the target's new content. @returns true on success. */
    static bool writeData (const juce::File& target, const void* data, size_t numBytes);

    /** Writes the text as UTF-8 (no byte-order mark) as the target's new content. */
    static bool writeText (const juce::File& target, const juce::String& text);

    /** Copies the source file's content, read in blocks, as the target's new content, in the
        same one step; the new file has the usual rights of a new file (the umask's), not owner
        only. A source that cannot be read, or a target that is a folder, fails. On failure,
        `failure` (when given) gets the reason. */
    static bool copyFile (const juce::File& source, const juce::File& target, juce::String* failure = nullptr);

    /** Gives nameFor (1), nameFor (2) ... nameFor (maxAttempts) a name to try in turn. */
    using NameSource = std::function<juce::String (int attempt)>;

    /** Copies `source` into `folder` under the first name of `nameFor` that no file or folder
        has, never replacing one. The bytes are streamed (the source is never held whole), go to
        an owner-only temporary file in the folder, are flushed to the disk, and the finished file
        (readable by all, writable by the owner) is linked in under its name in one step. A name
        that would leave the folder (a path separator, "..") is refused. Returns the new file,
        or a default File when the source cannot be read, the folder is missing or refuses the
        file, or every name is taken; nothing is left behind then. */
    static juce::File copyToNewFile (const juce::File& source, const juce::File& folder, const NameSource& nameFor,
                                     int maxAttempts = 1000);

    AtomicFileWriter() = delete;
};
