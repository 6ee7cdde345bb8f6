#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/DialogContent.h"

#include <functional>

/** The content of the "Add Cetegory/Preset" dialog, 350 x 170, run for one level of the user's
    rack presets (the server's "RackPresets" element or a category inside it): Add with a type
    (Preset or Category) and a typed name, or Remove with one of the level's entries chosen by
    name; Cancel and OK end the dialog.

    @code
    auto dialog = std::make_shared<ManageMenuDialog> (level);
    DialogRunner::launch (editor, { PresetText::dialogTitle, dialog.get(), 350, 170, background },
                          [dialog, level] (DialogRunner::Outcome)
                          {
                              if (dialog->okPressed)
                                  dialog->applyTo (*level, [] (juce::XmlElement& preset) { ... });
                              // then the whole user file is written, OK or not
                          });
    @endcode

    The dialog itself changes nothing: it only records the choice; applyTo carries it out. The
    first selection of each box is made asynchronously, so the Add layout is shown once the
    message loop runs.

    Ownership: owned by whoever launched it, who keeps it alive until the dialog has ended; it
    owns its boxes, label and buttons. Message thread only. */
class ManageMenuDialog : public juce::Component,
                         public DialogContent,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         private juce::Label::Listener
{
public:
    static constexpr int width = 350, height = 170;
    static constexpr int actionAdd = 1, actionRemove = 2;
    static constexpr int typePreset = 1, typeCategory = 2;

    /** The dialog for one level; the existing box lists the level's entries by name. [message] */
    explicit ManageMenuDialog (const juce::XmlElement& level);

    /** Stops listening to the action box, then lets go of the children. [message] */
    ~ManageMenuDialog() override;

    //==============================================================================
    // [message]
    /** actionBox 160 x 20 centred at (w/2, 30); typeBox and existingBox at (w/2, 60); nameLabel
        at (w/2, 95); Cancel and OK 60 x 20 at (w/2 -+ 50, 135). */
    void resized() override;

    /** Cancel or OK: records which, and ends the dialog with result 0. */
    void buttonClicked (juce::Button* button) override;

    /** The action box: Add shows the type box and the name field, anything else the list of
        existing entries. */
    void comboBoxChanged (juce::ComboBox* box) override;

    /** Carries out what the dialog was closed with on level (it must be the level the dialog was
        made for): Add with a name appends a "Category", or a "Preset" that fillPreset then
        fills; Remove takes the chosen entry with everything inside it (a preset and a category
        of one name, or two entries of one name, told apart by their places). Should the level
        have changed since the dialog was made, the entry whose whole content is the chosen
        one's goes wherever it went, and when none is left nothing goes (each logged); never
        another entry of the same name. An empty name changes nothing. Does nothing unless OK
        was pressed. @returns true when level changed. */
    bool applyTo (juce::XmlElement& level, const std::function<void (juce::XmlElement&)>& fillPreset) const;

    //==============================================================================
    // Members in the order they are built; read by tests.
    bool okPressed = false;
    juce::ComboBox actionBox;
    juce::ComboBox typeBox;
    juce::ComboBox existingBox;
    juce::Label nameLabel;
    juce::TextButton cancelButton;
    juce::TextButton okButton;

private:
    juce::StringArray entries; // the level's entries, each whole on one line, by position from 0

    void editorShown (juce::Label*, juce::TextEditor&) override;
    void labelTextChanged (juce::Label*) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ManageMenuDialog)
};
