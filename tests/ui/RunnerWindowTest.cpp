// The product's runners on a real X display (Xvfb with a window manager, started by
// tools/run-tests.sh's window check): menus, dialogs and boxes are real top-level windows, and
// xdotool answers them as a user would. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/WindowDisplay.h"
#include "ui/DialogRunner.h"
#include "ui/MenuRunner.h"
#include "ui/MessageBoxRunner.h"

#include <optional>

using namespace tessivar::test;

namespace
{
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
    std::optional<int> result;
    MenuRunner::showAsync (owner, menu, juce::PopupMenu::Options().withTargetScreenArea ({ 150, 150, 1, 1 }),
                           [&result] (int r) { result = r; });

    // The menu's window is the other component on the desktop; its items are its children.
    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (pumpUntil ([&]
                            {
                                auto& desktop = juce::Desktop::getInstance();
                                for (int i = 0; i < desktop.getNumComponents(); ++i)
                                    if (auto* c = desktop.getComponent (i); c != &owner && c->isShowing()
                                                                              && c->getNumChildComponents() >= 3)
                                        menuWindow = c;
                                return menuWindow != nullptr;
                            },
                            5000));
    const auto second = menuWindow->getChildComponent (1)->getScreenBounds().getCentre();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("menu"));

    const auto click = runXdotool ({ "mousemove", juce::String (second.x), juce::String (second.y), "sleep", "0.4", "click", "1" });
    EXPECT_EQ (click.exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return result.has_value(); }, 5000));
    EXPECT_EQ (*result, 12);
}

TEST (RunnerWindowTest, DialogClosedByEscapeReportsIt)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    OwnerWindow owner ("Runner Owner", { 80, 80, 420, 300 });
    ASSERT_TRUE (owner.waitUntilShown());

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
    ASSERT_TRUE (pumpUntil ([&] { return content.isShowing(); }, 5000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_TRUE (saveScreen ("dialog"));

    EXPECT_EQ (runXdotool ({ "windowfocus", "--sync", id }).exitCode, 0);
    EXPECT_EQ (runXdotool ({ "key", "Escape" }).exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return outcome.has_value(); }, 5000));
    EXPECT_EQ (outcome->ending, DialogRunner::Ending::escapeKey);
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

    EXPECT_EQ (runXdotool ({ "windowfocus", "--sync", id }).exitCode, 0);
    EXPECT_EQ (runXdotool ({ "key", "Return" }).exitCode, 0);
    ASSERT_TRUE (pumpUntil ([&] { return dismissed; }, 5000));
    EXPECT_NE (runXdotool ({ "search", "--onlyvisible", "--name", "^Runner Box$" }).exitCode, 0) << "the box is still shown";
}
