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
};

MessageBoxRunner* installed = nullptr;
} // namespace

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
