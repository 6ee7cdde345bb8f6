// The batch panel in the plug-in window on a real X display (Xvfb with a window manager, started
// by tools/run-tests.sh's window check): the offline strip's "Batch..." clicked on screen shows
// the panel in front of the rack, its "Cancel" clicked on screen hides it again. Screenshot:
// the window-check folder's editor-batch-panel.png. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/EditorWindow.h"
#include "helpers/WindowDisplay.h"
#include "offline/OfflineTexts.h"

using namespace tessivar::test;

namespace
{
juce::Button* buttonWithText (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

} // namespace

TEST (BatchPanelWindowTest, OpenedAndClosedByClicksOnScreen)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    EditorWindow f;
    ASSERT_TRUE (f.connect());
    auto editor = f.open();
    ASSERT_NE (editor->offlineStrip, nullptr);
    ASSERT_NE (editor->batchPanel, nullptr);
    editor->setName ("Batch Panel Check");
    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    editor->setVisible (true);
    editor->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

    auto* open = buttonWithText (*editor->offlineStrip, OfflineStripText::batch);
    ASSERT_NE (open, nullptr);
    ASSERT_TRUE (clickUntil (*open, [&] { return editor->batchPanel->isShowing(); }));
    EXPECT_EQ (f.session().offline.batchState.load(), 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_TRUE (saveScreen ("editor-batch-panel"));

    auto* cancel = editor->batchPanel->findChildWithID (BatchComp::cancelId);
    ASSERT_NE (cancel, nullptr);
    ASSERT_TRUE (clickUntil (*cancel, [&] { return ! editor->batchPanel->isVisible(); }));
    EXPECT_EQ (f.session().offline.batchState.load(), 0);

    editor->removeFromDesktop();
    editor.reset();
    f.disconnect();
}
