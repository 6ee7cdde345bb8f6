/*
 * Opens dialogs without blocking and reports through a callback how each one ended. launch() sizes
 * the content, hands it to the current runner and stores the returned close function in the
 * content. In the product's runner, an OpenDialog records the first ending, whether from the
 * content, Escape or the requester's deletion, and leaves the modal state; the modal callback then
 * detaches it and passes the outcome back to launch()'s lambda, which calls the continuation. That
 * callback owns the OpenDialog, while the close function and the list used by closeDialogsOf()
 * hold weak references.
 */
#include "ui/DialogRunner.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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
        // If the content ends with 1 and Escape follows before the modal callback runs, the
        // outcome stays `content` with 1. The callback ignores the number given to
        // exitModalState().
        if (! ending)
            ending = outcome;
        if (window != nullptr)
            window->exitModalState (outcome.result);
    }

    /** How the dialog ended: a recorded ending, or otherwise its close button. */
    DialogRunner::Outcome outcome() const { return ending.value_or (DialogRunner::Outcome { DialogRunner::Ending::closeButton, 0 }); }

    /** The open window, when it was launched for `owner` or a component inside it. */
    juce::Component* windowFor (juce::Component& owner) const
    {
        // Once the requester is gone, a window still open matches whatever owner is asked about,
        // so closeDialogsOf() closes it too.
        if (window == nullptr || requester == nullptr)
            return window.getComponent();
        return requester == &owner || owner.isParentOf (requester) ? window.getComponent() : nullptr;
    }

    void detach()
    {
        // Both pointers are cleared below, so the destructor's second call finds nothing left to
        // remove.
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
        // Cleared first, so that detach() does not touch the dying component later.
        requester = nullptr;
        end ({ DialogRunner::Ending::closeButton, 0 });
    }

private:
    juce::Component::SafePointer<juce::DialogWindow> window;
    juce::Component::SafePointer<juce::Component> requester;
    const bool escapeCloses;
    std::optional<DialogRunner::Outcome> ending;
};

/** The product runner's dialogs, while their windows are open. */
std::vector<std::weak_ptr<OpenDialog>>& openDialogs()
{
    static std::vector<std::weak_ptr<OpenDialog>> dialogs;
    return dialogs;
}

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
        // The window does not delete the content, which stays with its owner.
        options.content.setNonOwned (dialog.content);
        options.componentToCentreAround = &requester;
        // Escape is handled by the key listener, so that it is told apart from the close button.
        options.escapeKeyTriggersCloseButton = false;
        options.useNativeTitleBar = dialog.nativeTitleBar;
        options.resizable = dialog.resizable;

        auto* window = options.launchAsync();
        open->attach (window);
        auto& dialogs = openDialogs();
        // Drops entries of dialogs that have ended, so the list does not grow with each launch.
        dialogs.erase (std::remove_if (dialogs.begin(), dialogs.end(), [] (const auto& d) { return d.expired(); }), dialogs.end());
        dialogs.push_back (open);
        // Attached after launchAsync(), because the manager only takes callbacks for a component
        // that is already modal.
        juce::ModalComponentManager::getInstance()->attachCallback (
            window, juce::ModalCallbackFunction::create ([open, finished = std::move (finished)] (int)
                                                         {
                                                             // Detached before the continuation runs, so that
                                                             // closeDialogsOf() called from there no longer finds
                                                             // this window.
                                                             open->detach();
                                                             finished (open->outcome());
                                                         }));

        // The content may keep this function longer than the dialog lives; a strong reference
        // would keep the OpenDialog and its listeners alive, whereas a late call through this one
        // does nothing.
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* previous = installed;
    // The runner is not owned and must live until it is replaced. Null brings the product's runner
    // back; the returned pointer lets the caller restore the earlier one.
    installed = runner;
    return previous;
}

void DialogRunner::launch (juce::Component& requester, const Dialog& dialog, Continuation continuation)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    jassert (dialog.content != nullptr);
    // Nothing opens, and the continuation is not called.
    if (dialog.content == nullptr)
        return;

    dialog.content->setSize (dialog.width, dialog.height);

    auto* closable = dynamic_cast<DialogContent*> (dialog.content);
    juce::Component::SafePointer<juce::Component> asker (&requester);
    // Also guards `closable`, a plain pointer into the same object that dangles once the content
    // is deleted.
    juce::Component::SafePointer<juce::Component> content (dialog.content);

    auto close = current().run (requester, dialog, [asker, content, closable, continuation = std::move (continuation)] (Outcome outcome)
                                {
                                    // Cleared before the continuation, which may launch the same
                                    // content again and so give it a new close function.
                                    if (content != nullptr && closable != nullptr)
                                        closable->closer = nullptr;
                                    // With the requester gone, the outcome is dropped, as the
                                    // continuation may refer to it.
                                    if (asker != nullptr && continuation)
                                        continuation (outcome);
                                });
    if (closable != nullptr)
        closable->closer = std::move (close);
}

void DialogRunner::closeDialogsOf (juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // Taken out first: deleting a window ends its dialog, whose callback may launch another.
    std::vector<juce::Component*> closing;
    for (const auto& d : openDialogs())
        if (auto open = d.lock())
            if (auto* window = open->windowFor (owner))
                closing.push_back (window);
    // No ending is recorded on this path, so unless one came earlier the outcome is `closeButton`
    // with 0.
    for (auto* window : closing)
        delete window;
}
