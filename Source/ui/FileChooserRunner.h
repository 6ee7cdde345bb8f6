#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The one way the window code asks the user for a file or folder.

    Choosers run in the framework's asynchronous form: asking returns at once, and the
    continuation runs later on the message thread with the chosen files (empty when the user
    cancelled), and only while the requester still exists.

    The product's runner is the default; a test process installs a scripted one that records
    each request and answers it with a file or a cancel. Message thread only; the installed
    runner is owned by whoever installed it and must outlive its installation. */
class FileChooserRunner
{
public:
    enum class Mode
    {
        openFile,     // one existing file
        openFiles,    // one or more existing files
        saveFile,     // a file to write (no overwrite warning: the caller decides)
        chooseFolder  // one folder
    };

    struct Chooser
    {
        juce::String title;
        Mode mode = Mode::openFile;
        juce::File initialFile;   // starting file or folder
        juce::String patterns;    // e.g. "*.wav;*.wave"; empty for all files
        bool nativeDialog = true; // the system's dialog where there is one
    };

    /** The chosen files; empty when the user cancelled. */
    using Continuation = std::function<void (const juce::Array<juce::File>& chosen)>;

    virtual ~FileChooserRunner() = default;

    //==============================================================================
    // [message]
    /** Shows the chooser. The continuation runs once, later, unless the requester is gone. */
    static void choose (juce::Component& requester, const Chooser& chooser, Continuation continuation);

    /** Installs a runner for this process (nullptr puts the product's back); returns the one
        installed before, nullptr for the product's. */
    static FileChooserRunner* install (FileChooserRunner* runner);

    /** The runner in use. */
    static FileChooserRunner& current();

protected:
    /** Shows the chooser and calls answer exactly once, never before returning. */
    virtual void run (const Chooser& chooser, std::function<void (const juce::Array<juce::File>&)> answer) = 0;
};
