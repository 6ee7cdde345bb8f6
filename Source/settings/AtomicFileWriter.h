#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** Replaces a file's whole content in one step: the bytes go to a new owner-only file (read and
    write for the owner, nothing for anyone else) beside the target, are flushed to the disk and
    the new file is renamed over the target. A reader sees the old content or the new, never a
    part; a failure (no room, no rights, a missing folder) leaves the target as it was and no
    temporary file behind.

    For the files this plug-in writes: the user settings, preset files, offline results (copied
    in blocks, with the usual rights of a new file: a saved result is the user's own document).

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

    AtomicFileWriter() = delete;
};
