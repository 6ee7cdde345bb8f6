#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The program's look: the framework's dark V4 scheme with its own tick boxes (a black box,
    text at a fixed height of 12), a flat progress bar with a white frame, and smaller popup-menu
    (14) and combo-box (12) fonts. Everything else is the framework's.

    @code
    MyLookAndFeel lookAndFeel;
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff222222));
    editor.setLookAndFeel (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);   // menus, dialogs and tooltips too
    @endcode

    Ownership: one per plug-in window, a member of MainEditor, which sets the colours, sets it on
    itself and makes it the framework's default; the framework holds the default by weak
    reference and falls back to its own when this one goes. Message thread only. */
class MyLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MyLookAndFeel() = default;
    ~MyLookAndFeel() override;

    //==============================================================================
    // [message]
    /** A black tick box with rounded corners at x = 4, centred vertically, of 1.1 x min(0.75 x h,
        15) pixels, the framework's tick when on, and the text at height 12 right of the box;
        the text at half opacity while the button or a parent is disabled. Both flags are
        ignored. */
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    /** The background; then, for a progress within 0..1 only, a flat glass fill of
        progress x (width - 2) at (1, 1), the text in white at 0.7 x height, and a white frame
        at (1, 1) of the component's size less 2. An indeterminate bar shows the background only. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& text) override;

    /** A plain font of height 14. */
    juce::Font getPopupMenuFont() override;

    /** A plain font of height 12. */
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    static constexpr float toggleTextHeight = 12.0f;
    static constexpr float popupMenuFontHeight = 14.0f;
    static constexpr float comboBoxFontHeight = 12.0f;

    /** The tick box's side for a toggle of this height. [any] */
    static float tickBoxSize (int buttonHeight) noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLookAndFeel)
};
