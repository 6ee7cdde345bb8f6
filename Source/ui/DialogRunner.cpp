#include "ui/DialogRunner.h"

#include <memory>
#include <optional>

namespace
{
/** One open dialog of the product's runner: how it ended, Escape handling and the watch on
    its requester. Shared by the window's modal callback and the content's close function. */
class OpenDialog : public juce::KeyListener, public juce::ComponentListener
{
public:
    OpenDialog (juce::Component& requesterToWatch, bool escapeClosesIt)
        : requester (&requesterToWatch), escapeCloses (escapeClosesIt)
    {
        requesterToWatch.addComponentListener (this);
    }

    ~OpenDialog() override { detach(); }

    void attach (juce::DialogWindow* w)
    {
        window = w;
        window->addKeyListener (this);
    }

    /** Ends the dialog; the first ending counts. */
    void end (DialogRunner::Outcome outcome)
    {
        if (! ending)
            ending = outcome;
        if (window != nullptr)
            window->exitModalState (outcome.result);
    }

    /** How the dialog ended: a recorded ending, or otherwise its close button. */
    DialogRunner::Outcome outcome() const { return ending.value_or (DialogRunner::Outcome { DialogRunner::Ending::closeButton, 0 }); }

    void detach()
    {
        if (window != nullptr)
            window->removeKeyListener (this);
        if (requester != nullptr)
            requester->removeComponentListener (this);
        window = nullptr;
        requester = nullptr;
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (! escapeCloses || key != juce::KeyPress::escapeKey)
            return false;
        end ({ DialogRunner::Ending::escapeKey, 0 });
        return true;
    }

    void componentBeingDeleted (juce::Component&) override
    {
        requester = nullptr;
        end ({ DialogRunner::Ending::closeButton, 0 });
    }

private:
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<juce::Component> requester;
    const bool escapeCloses;
    std::optional<DialogRunner::Outcome> ending;
};

/** The framework's dialog window, launched asynchronously. */
class AsyncDialogRunner : public DialogRunner
{
protected:
    std::function<void (int)> run (juce::Component& requester, const Dialog& dialog,
                                   std::function<void (Outcome)> finished) override
    {
        auto open = std::make_shared<OpenDialog> (requester, dialog.escapeCloses);

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = dialog.title;
        options.dialogBackgroundColour = dialog.background;
        options.content.setNonOwned (dialog.content);
        options.componentToCentreAround = &requester;
        // Escape is handled by the key listener, so that it is told apart from the close button.
        options.escapeKeyTriggersCloseButton = false;
        options.useNativeTitleBar = dialog.nativeTitleBar;
        options.resizable = dialog.resizable;

        auto* window = options.launchAsync();
        open->attach (window);
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create ([open, finished = std::move (finished)] (int)
                                                         {
                                                             open->detach();
                                                             finished (open->outcome());
                                                         }));

        std::weak_ptr<OpenDialog> weak = open;
        return [weak] (int result)
        {
            if (auto o = weak.lock())
                o->end ({ Ending::content, result });
        };
    }
};

DialogRunner* installed = nullptr;
} // namespace

DialogRunner& DialogRunner::current()
{
    static AsyncDialogRunner product;
    return installed != nullptr ? *installed : product;
}

DialogRunner* DialogRunner::install (DialogRunner* runner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* previous = installed;
    installed = runner;
    return previous;
}

void DialogRunner::launch (juce::Component& requester, const Dialog& dialog, Continuation continuation)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (dialog.content != nullptr);
    if (dialog.content == nullptr)
        return;

    dialog.content->setSize (dialog.width, dialog.height);

    auto* closable = dynamic_cast<DialogContent*> (dialog.content);
    juce::Component::SafePointer<juce::Component> asker (&requester);
    juce::Component::SafePointer<juce::Component> content (dialog.content);

    auto close = current().run (requester, dialog, [asker, content, closable, continuation = std::move (continuation)] (Outcome outcome)
                                {
                                    if (content != nullptr && closable != nullptr)
                                        closable->closer = nullptr;
                                    if (asker != nullptr && continuation)
                                        continuation (outcome);
                                });
    if (closable != nullptr)
        closable->closer = std::move (close);
}
