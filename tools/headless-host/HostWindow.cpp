#include "HostWindow.h"

#include <XScreenGrab.h>

std::unique_ptr<HostWindow> HostWindow::open (juce::AudioProcessor& instance, juce::String& error)
{
    if (! instance.hasEditor())
    {
        error = "the plug-in has no editor";
        return nullptr;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in made no editor";
        return nullptr;
    }

    std::unique_ptr<HostWindow> window (new HostWindow (std::move (editor)));
    if (window->frame.getPeer() == nullptr)
    {
        error = "no window could be made (is DISPLAY set?)";
        return nullptr;
    }
    return window;
}

HostWindow::HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow) : editor (std::move (editorToShow))
{
    frame.setName (editor->getAudioProcessor()->getName());
    frame.setBounds (40, 40, editor->getWidth(), editor->getHeight());
    editor->setTopLeftPosition (0, 0);
    frame.addAndMakeVisible (*editor);
    frame.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasCloseButton
                        | juce::ComponentPeer::windowAppearsOnTaskbar);
    frame.setVisible (true);
    keepKeyboardFocusOffTheView();
    frame.toFront (true);
}

void HostWindow::keepKeyboardFocusOffTheView()
{
    // On Linux the framework embeds the plug-in's view in a component that wants the keyboard
    // focus. Holding it, that component hands X's input focus straight to the plug-in's window
    // whenever this window is activated, behind the plug-in's back: the plug-in's own record of
    // its focus no longer matches X's, and the keys typed into its fields are lost. The frame
    // takes this window's focus instead, and the plug-in takes X's focus itself when a field of
    // its own is clicked, as it does in a DAW.
    std::function<void (juce::Component&)> clear = [&] (juce::Component& c)
    {
        c.setWantsKeyboardFocus (false);
        for (auto* child : c.getChildren())
            clear (*child);
    };
    clear (*editor);
    frame.setWantsKeyboardFocus (true);
    if (editor->hasKeyboardFocus (true))
        frame.grabKeyboardFocus();
}

HostWindow::~HostWindow()
{
    // The plug-in takes its view down while the window it was attached to still exists.
    frame.removeChildComponent (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    frame.removeFromDesktop();
}

juce::Rectangle<int> HostWindow::getBounds() const
{
    return frame.getBounds();
}

bool HostWindow::saveScreenshot (const juce::File& file, juce::String& error) const
{
    auto* peer = frame.getPeer();
    if (peer == nullptr)
    {
        error = "the window is closed";
        return false;
    }

    XScreenGrab::Pixels pixels;
    std::string grabError;
    if (! XScreenGrab::grabWindow ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle(), pixels, grabError))
    {
        error = "screenshot failed: " + juce::String (grabError);
        return false;
    }

    juce::Image image (juce::Image::ARGB, pixels.width, pixels.height, false);
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                data.setPixelColour (x, y, juce::Colour (pixels.argb[(size_t) y * (size_t) pixels.width + (size_t) x]));
    }

    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}
