#include "ui/MessageBoxRunner.h"

namespace
{
/** The framework's asynchronous alert window. */
class AsyncMessageBoxRunner : public MessageBoxRunner
{
protected:
    void run (juce::Component* requester, const Box& box, std::function<void()> dismissed) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (box.icon)
                                 .withTitle (box.title)
                                 .withMessage (box.text)
                                 .withButton ("OK")
                                 .withAssociatedComponent (requester);
        juce::AlertWindow::showAsync (options, [dismissed = std::move (dismissed)] (int) { dismissed(); });
    }

    void runQuestion (juce::Component* requester, const Box& box, const juce::String& confirmText,
                      std::function<void (bool)> answered) override
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (box.icon)
                                 .withTitle (box.title)
                                 .withMessage (box.text)
                                 .withButton (confirmText)
                                 .withButton ("Cancel")
                                 .withAssociatedComponent (requester);
        // The first button answers 1, the last (and Escape) 0.
        juce::AlertWindow::showAsync (options, [answered = std::move (answered)] (int result) { answered (result == 1); });
    }
};

MessageBoxRunner* installed = nullptr;
} // namespace

void MessageBoxRunner::runQuestion (juce::Component* requester, const Box& box, const juce::String&,
                                    std::function<void (bool)> answered)
{
    run (requester, box, [answered = std::move (answered)] { answered (false); });
}

MessageBoxRunner& MessageBoxRunner::current()
{
    static AsyncMessageBoxRunner product;
    return installed != nullptr ? *installed : product;
}

MessageBoxRunner* MessageBoxRunner::install (MessageBoxRunner* runner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* previous = installed;
    installed = runner;
    return previous;
}

void MessageBoxRunner::showAsync (juce::Component* requester, const Box& box, std::function<void()> continuation)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool hadRequester = requester != nullptr;
    juce::Component::SafePointer<juce::Component> asker (requester);
    current().run (requester, box, [hadRequester, asker, continuation = std::move (continuation)]
                   {
                       if ((! hadRequester || asker != nullptr) && continuation)
                           continuation();
                   });
}

void MessageBoxRunner::askAsync (juce::Component* requester, const Box& box, const juce::String& confirmText,
                                 std::function<void (bool)> answer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool hadRequester = requester != nullptr;
    juce::Component::SafePointer<juce::Component> asker (requester);
    current().runQuestion (requester, box, confirmText, [hadRequester, asker, answer = std::move (answer)] (bool confirmed)
                           {
                               if ((! hadRequester || asker != nullptr) && answer)
                                   answer (confirmed);
                           });
}
