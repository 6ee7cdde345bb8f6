/*
 * Shows notices and yes-or-no questions without blocking, and can close the open ones together
 * with their window. showAsync() and askAsync() wrap the caller's function in a check on the
 * requester and pass it to the runner in force. The product's runner sends both kinds through
 * open(), which makes the alert window, records it in a process-wide list and enters it modally.
 * closeBoxesOf() works from that list, so it reaches the product runner's boxes and not those of
 * an installed one.
 */
#include "ui/MessageBoxRunner.h"

#include <algorithm>
#include <vector>

namespace
{
/** The boxes the product's runner has open, each with the component it was shown for. */
struct OpenBox
{
    // Turns null once the dismissed window has deleted itself, which is how a finished entry is
    // recognised.
    juce::Component::SafePointer<juce::Component> window;
    juce::Component::SafePointer<juce::Component> requester;
};

std::vector<OpenBox>& openBoxes()
{
    static std::vector<OpenBox> boxes;
    return boxes;
}

/** The framework's alert window, made as its asynchronous show makes it and entered modally
    without a loop; the window deletes itself when dismissed. */
class AsyncMessageBoxRunner : public MessageBoxRunner
{
protected:
    void run (juce::Component* requester, const Box& box, std::function<void()> dismissed) override
    {
        // With a single button, every way of closing counts as dismissal, so the result is
        // ignored.
        open (requester, box, "OK", {}, [dismissed = std::move (dismissed)] (int) { dismissed(); });
    }

    void runQuestion (juce::Component* requester, const Box& box, const juce::String& confirmText,
                      std::function<void (bool)> answered) override
    {
        // The first button answers 1, the last (and Escape) 0.
        open (requester, box, confirmText, "Cancel", [answered = std::move (answered)] (int result) { answered (result == 1); });
    }

private:
    static void open (juce::Component* requester, const Box& box, const juce::String& first, const juce::String& second,
                      std::function<void (int)> done)
    {
        auto& lf = requester != nullptr ? requester->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
        const int numButtons = second.isEmpty() ? 1 : 2;
        auto* window = lf.createAlertWindow (box.title, box.text, first, second, {}, box.icon, numButtons, requester);
        jassert (window != nullptr);
        if (window == nullptr)
        {
            // Keeps the promise that the answer comes once and after returning, even with no
            // window; the 0 makes a question come out as declined.
            juce::MessageManager::callAsync ([done = std::move (done)] { done (0); });
            return;
        }

        auto& boxes = openBoxes();
        // Nothing removes an entry at dismissal, so finished ones are cleared out whenever another
        // box opens.
        boxes.erase (std::remove_if (boxes.begin(), boxes.end(), [] (const OpenBox& b) { return b.window == nullptr; }), boxes.end());
        boxes.push_back ({ window, requester });
        // The last argument makes the framework delete the window on dismissal, so nothing here
        // owns it.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([done = std::move (done)] (int result) { done (result); }), true);
    }
};

MessageBoxRunner* installed = nullptr;
} // namespace

// The fallback for a runner that implements only run(): the question appears as a plain box, the
// confirming text is unused, and dismissal answers false.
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto* previous = installed;
    installed = runner;
    return previous;
}

void MessageBoxRunner::showAsync (juce::Component* requester, const Box& box, std::function<void()> continuation)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const bool hadRequester = requester != nullptr;
    juce::Component::SafePointer<juce::Component> asker (requester);
    // A null asker alone could mean that no requester was given or that it has since been deleted.
    // hadRequester tells them apart: the first still gets its continuation, the second does not.
    current().run (requester, box, [hadRequester, asker, continuation = std::move (continuation)]
                   {
                       if ((! hadRequester || asker != nullptr) && continuation)
                           continuation();
                   });
}

void MessageBoxRunner::askAsync (juce::Component* requester, const Box& box, const juce::String& confirmText,
                                 std::function<void (bool)> answer)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const bool hadRequester = requester != nullptr;
    juce::Component::SafePointer<juce::Component> asker (requester);
    current().runQuestion (requester, box, confirmText, [hadRequester, asker, answer = std::move (answer)] (bool confirmed)
                           {
                               if ((! hadRequester || asker != nullptr) && answer)
                                   answer (confirmed);
                           });
}

void MessageBoxRunner::closeBoxesOf (juce::Component& owner)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    // Taken out first: deleting a window may run code that opens another box.
    std::vector<juce::Component*> closing;
    auto& boxes = openBoxes();
    for (auto it = boxes.begin(); it != boxes.end();)
    {
        // The requester reads as null both when it was deleted and when none was given, so either
        // kind of box closes here for any owner.
        const bool mine = it->requester == nullptr || it->requester == &owner || owner.isParentOf (it->requester);
        if (it->window != nullptr && ! mine)
        {
            ++it;
            continue;
        }
        if (it->window != nullptr)
            closing.push_back (it->window.getComponent());
        it = boxes.erase (it);
    }
    // Deleting a window that is still modal ends its modal state with result 0, so a question
    // closed this way is answered false, through the same requester check as any other answer.
    for (auto* window : closing)
        delete window;
}
