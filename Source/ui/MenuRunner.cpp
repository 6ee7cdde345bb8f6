/*
 * Shows a popup menu through the runner in force and passes the chosen id on only while the
 * requester exists. showAsync() settles the menu's target, wraps the continuation in that check
 * and calls run(), which the product's runner answers from the framework's asynchronous menu.
 */
#include "ui/MenuRunner.h"

namespace
{
/** The framework's asynchronous popup menu. */
class AsyncMenuRunner : public MenuRunner
{
protected:
    void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
              std::function<void (int)> answer) override
    {
        auto shown = menu; // the menu window keeps its own copy of the items
        shown.showMenuAsync (options, std::move (answer));
    }
};

MenuRunner* installed = nullptr;
} // namespace

MenuRunner& MenuRunner::current()
{
    static AsyncMenuRunner product;
    return installed != nullptr ? *installed : product;
}

MenuRunner* MenuRunner::install (MenuRunner* runner)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* previous = installed;
    installed = runner;
    return previous;
}

void MenuRunner::showAsync (juce::Component& requester, const juce::PopupMenu& menu,
                       const juce::PopupMenu::Options& options, Continuation continuation)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto targeted = options;
    // withTargetComponent also sets the screen area to the component's bounds, so the caller's
    // area is put back after it; in the other order a menu placed at the mouse would open against
    // the whole component.
    if (options.getTargetComponent() == nullptr)
        targeted = options.withTargetComponent (&requester).withTargetScreenArea (options.getTargetScreenArea());

    juce::Component::SafePointer<juce::Component> asker (&requester);
    current().run (menu, targeted, [asker, continuation = std::move (continuation)] (int result)
                   {
                       if (asker != nullptr && continuation)
                           continuation (result);
                   });
}
