// The product's runners on a real X display (Xvfb with a window manager, started by
// tools/run-tests.sh's window check): menus, dialogs and boxes are real top-level windows, and
// xdotool answers them as a user would; boxes and dialogs go with the plug-in window they were
// opened from. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/EditorWindow.h"
#include "helpers/WindowDisplay.h"
#include "ui/DialogRunner.h"
#include "ui/MenuRunner.h"
#include "ui/MessageBoxRunner.h"

#include <optional>

using namespace tessivar::test;

namespace
{
// OK closes the dialog with code 1 and Cancel with 0. The tests keep this content on the stack and
// pass its address to the dialog, so it has to live until the dialog is gone.
struct OkCancelContent : juce::Component, DialogContent
{
    juce::TextButton ok { "OK" }, cancel { "Cancel" };

    OkCancelContent()
    {
        addAndMakeVisible (ok);
        addAndMakeVisible (cancel);
        ok.onClick = [this] { closeDialog (1); };
        cancel.onClick = [this] { closeDialog (0); };
    }

    void resized() override
    {
        // Both buttons are placed from the centre line. At 350 by 170, OK starts at x 185 and
        // Cancel spans 105 to 165, both at y 130, which leaves a gap of 20 pixels between them.
        ok.setBounds (getWidth() / 2 + 10, getHeight() - 40, 60, 20);
        cancel.setBounds (getWidth() / 2 - 70, getHeight() - 40, 60, 20);
    }
};
} // namespace

TEST (RunnerWindowTest, MenuItemClickedOnScreenReachesTheContinuation)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Runner Owner", { 80, 80, 420, 300 });
    ASSERT_TRUE (owner.waitUntilShown());

    juce::PopupMenu menu;
    menu.addItem (11, "First");
    menu.addItem (12, "Second");
    menu.addItem (13, "Third");
    // Stays empty until the continuation runs, so a menu dismissed with 0 can be told from one
    // that has not answered yet.
    std::optional<int> result;
    MenuRunner::showAsync (owner, menu, juce::PopupMenu::Options().withTargetScreenArea ({ 150, 150, 1, 1 }),
                           [&result] (int r) { result = r; });

    // The menu's window is the other component on the desktop; its items are its children.
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                auto& desktop = juce::Desktop::getInstance();
                                // The child count skips windows that do not hold the three items
                                // yet. The search is repeated while messages are pumped, because
                                // the menu is opened asynchronously.
                                for (int i = 0; i < desktop.getNumComponents(); ++i)
                                    if (auto* c = desktop.getComponent (i); c != &owner && c->isShowing()
                                                                              && c->getNumChildComponents() >= 3)
                                        menuWindow = c;
                                return menuWindow != nullptr;
                            },
                            5000));
    // Child 1 is the second item, the one added with id 12. Its centre is taken in screen
    // coordinates, since xdotool moves the pointer on the display and not within a window.
    const auto second = menuWindow->getChildComponent (1)->getScreenBounds().getCentre();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("menu"));

    ASSERT_TRUE (focusMenuWindow (windowOf (*menuWindow)));
    // The pause between the move and the click gives the pointer time to arrive over the item
    // before the button goes down.
    const auto click = runXdotool ({ "mousemove", juce::String (second.x), juce::String (second.y), "sleep", "0.4", "click", "1" });
    EXPECT_EQ (click.exitCode, 0);
    // This has to be an ASSERT, because the next check dereferences the optional.
    ASSERT_TRUE (pumpUntilClickHeard ([&] { return result.has_value(); }, 5000));
    EXPECT_EQ (*result, 12);
}

TEST (RunnerWindowTest, DialogClosedByEscapeReportsIt)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Runner Owner", { 80, 80, 420, 300 });
    ASSERT_TRUE (owner.waitUntilShown());

    // Declared ahead of the launch and owned by the test: the dialog gets a plain pointer to it.
    OkCancelContent content;
    DialogRunner::Dialog dialog;
    dialog.title = "Runner Dialog";
    dialog.content = &content;
    dialog.width = 350;
    dialog.height = 170;
    dialog.background = juce::Colour (0xff303030);
    std::optional<DialogRunner::Outcome> outcome;
    DialogRunner::launch (owner, dialog, [&outcome] (DialogRunner::Outcome o) { outcome = o; });

    const auto id = findWindow ("Runner Dialog");
    ASSERT_TRUE (id.isNotEmpty()) << "no top-level window titled Runner Dialog";
    // The X window can be found before the content is on show, so both are waited for before the
    // picture is taken.
    ASSERT_TRUE (pumpUntil ([&] { return content.isShowing(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("dialog"));

    // xdotool sends the key to whichever window has the focus, so the dialog must be activated
    // first.
    ASSERT_TRUE (activateWindow (id));
    EXPECT_EQ (runXdotool ({ "key", "Escape" }).exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ (outcome->ending, DialogRunner::Ending::escapeKey);
    // The content outlives its dialog and must be detached from it by the time the outcome is
    // reported.
    EXPECT_FALSE (content.isInDialog());
}

TEST (RunnerWindowTest, BoxIsATopLevelWindowWithItsTitleAndIsDismissed)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Runner Owner", { 80, 80, 420, 300 });
    ASSERT_TRUE (owner.waitUntilShown());

    bool dismissed = false;
    MessageBoxRunner::showAsync (&owner, { juce::MessageBoxIconType::WarningIcon, "Runner Box", "Missing email address" },
                                 [&dismissed] { dismissed = true; });

    const auto id = findWindow ("Runner Box");
    ASSERT_TRUE (id.isNotEmpty()) << "no top-level window titled Runner Box";
    EXPECT_EQ (runXdotool ({ "getwindowname", id }).output, "Runner Box");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("box"));

    ASSERT_TRUE (activateWindow (id));
    EXPECT_EQ (runXdotool ({ "key", "Return" }).exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return dismissed; }, 5000));
    // xdotool search exits with a non-zero code when no window matches. The anchors keep a longer
    // title that merely contains these words from matching.
    EXPECT_NE (runXdotool ({ "search", "--onlyvisible", "--name", "^Runner Box$" }).exitCode, 0) << "the box is still shown";
}

// A box and a dialog opened from the plug-in window, still open when the host closes it: both
// go with the window, at once and on the thread that closes it, their continuations never run,
// and nothing is left for the framework to delete at shutdown.
TEST (RunnerWindowTest, BoxesAndDialogsCloseWithThePluginWindow)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    EditorWindow f;
    // Declared before the editor, so that it is destroyed after it. Even when an ASSERT leaves the
    // test early, the window and its dialog go before the content they point to.
    OkCancelContent content;
    auto editor = f.open();
    ASSERT_NE (editor, nullptr);

    // Other components may already be on the desktop, the plug-in window among them, so the checks
    // below compare with this count instead of a fixed number.
    const int before = juce::Desktop::getInstance().getNumComponents();
    bool boxDone = false, dialogDone = false;
    MessageBoxRunner::showAsync (&editor->topPanel, { juce::MessageBoxIconType::WarningIcon, "Closing Box", "Still open" },
                                 [&boxDone] { boxDone = true; });
    DialogRunner::launch (editor->topPanel, { "Closing Dialog", &content, 300, 200 }, [&dialogDone] (DialogRunner::Outcome) { dialogDone = true; });
    ASSERT_TRUE (findWindow ("Closing Box").isNotEmpty());
    ASSERT_TRUE (findWindow ("Closing Dialog").isNotEmpty());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before + 2);

    editor.reset();
    // Checked before any message is pumped: a close that was merely posted to the message loop
    // would still leave the count at before + 2 here.
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before) << "the box and the dialog outlived the window";
    // Gives a continuation that was wrongly posted the chance to run, so that the two flags below
    // mean something.
    pumpMessages (300);
    EXPECT_FALSE (boxDone);
    EXPECT_FALSE (dialogDone);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    for (const char* title : { "^Closing Box$", "^Closing Dialog$" })
        EXPECT_NE (runXdotool ({ "search", "--onlyvisible", "--name", title }).exitCode, 0) << title;
    content.setVisible (false);
}
