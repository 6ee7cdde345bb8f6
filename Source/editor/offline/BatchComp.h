#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Offline;

/** The batch window: a panel over the rack, above the offline strip, in which the user lists
    wave files, picks an output folder and has the offline engine upload, process and save each
    file in turn. It shows every file's status and keeps its buttons in step with the run.

    The list, the run state, the current index and the output folder are the engine's
    (Offline::batchFiles, batchState, batchIndex, batchOutputDir); the window changes them under
    the engine's batchLock and draws the list from a copy taken under it, so it holds no run
    state of its own. It redraws on the engine's "processing stop", "loading audio" and "batch
    done", and aborts the run on "offline disconnected" as Cancel does.

        BatchComp batch (&session.offline);   // hidden until the strip's Batch... opens it
        batch.setBounds (6, y, 1083, 500);

    Ownership: owned by the plug-in window, made with the offline strip when the server
    connects and deleted with it; the engine (the Session's) outlives it. Message thread only. */
class BatchComp : public juce::Component,
                  public juce::ActionListener,
                  public juce::Button::Listener
{
public:
    // [message]
    explicit BatchComp (Offline* offline);
    ~BatchComp() override;

    /** Rebuilds the status list: one line per item, its status prefix and the file's name. */
    void updateFileList();
    /** Enables the buttons and names the Cancel button by the engine's batchState. */
    void updateButtonStates();

    /** The list line's prefix of a status (0 waiting, 1 processing, 2 complete, 3 error); 16
        characters each. */
    static juce::String statusPrefix (int status);

    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void buttonClicked (juce::Button* button) override;
    void actionListenerCallback (const juce::String& message) override;

    // Component ids of the children, for finding them (tests, the editor's layout checks).
    static constexpr const char* addId = "add";
    static constexpr const char* clearId = "clear";
    static constexpr const char* processId = "process";
    static constexpr const char* cancelId = "cancel";
    static constexpr const char* folderButtonId = "folderButton";
    static constexpr const char* listId = "list";
    static constexpr const char* folderLabelId = "folderLabel";

private:
    void addFiles();
    void chooseFolder();
    void startRun();
    /** Cancel, Done and a lost connection: closes the run and the list, cancels the engine and
        tells every listener "batch done". */
    void closeRun();
    void showFolder();

    juce::TextButton addButton, clearButton, processButton, cancelButton, folderButton;
    juce::Label listLabel, folderLabel, folderCaption;
    Offline* offline;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatchComp)
};
