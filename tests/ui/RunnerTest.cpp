// The seams through which the window shows menus, boxes, dialogs and file choosers, driven by
// the scripted runners the window tests use.
#include <gtest/gtest.h>

#include "helpers/ScriptedRunners.h"

#include <memory>
#include <optional>

using namespace tessivar::test;

namespace
{
/** A component that opens things and keeps what their continuations report. */
struct Asker : juce::Component
{
    // Stays empty until the continuation runs, so a menu dismissed with result 0 can be told from
    // one not answered yet.
    std::optional<int> menuResult;
    std::optional<DialogRunner::Outcome> dialogOutcome;
    // A cancelled chooser leaves an empty array here, while no value at all means the continuation
    // has not run.
    std::optional<juce::Array<juce::File>> chosen;
    int boxesDismissed = 0;
    // Counted rather than flagged, so that a second report of the same ending would show.
    int dialogsEnded = 0;

    void openMenu (const juce::PopupMenu& menu)
    {
        // The continuation writes through this, so it must not run once the component is gone.
        // Passing *this as the asker is what lets the runner drop it then.
        MenuRunner::showAsync (*this, menu, juce::PopupMenu::Options(), [this] (int result) { menuResult = result; });
    }
};

// Keeps only the address of the content, so the caller's component must outlive the dialog. Fields
// not set here keep their defaults, and the Escape case below needs the default of escapeCloses to
// let the key close the dialog.
DialogRunner::Dialog dialogFor (const juce::String& title, juce::Component& content, int w, int h)
{
    DialogRunner::Dialog d;
    d.title = title;
    d.content = &content;
    d.width = w;
    d.height = h;
    return d;
}

FileChooserRunner::Chooser chooserFor (const juce::String& title, FileChooserRunner::Mode mode, const juce::File& initial)
{
    FileChooserRunner::Chooser c;
    c.title = title;
    c.mode = mode;
    c.initialFile = initial;
    return c;
}

/** Dialog content with OK and Cancel, as the product's dialogs have them. */
struct OkCancelContent : juce::Component, DialogContent
{
    juce::TextButton ok { "OK" }, cancel { "Cancel" };

    // The number given to closeDialog arrives as the outcome's result: 1 for OK, 0 for Cancel.
    OkCancelContent()
    {
        addAndMakeVisible (ok);
        addAndMakeVisible (cancel);
        ok.onClick = [this] { closeDialog (1); };
        cancel.onClick = [this] { closeDialog (0); };
    }
};

// A type of its own lets the test find the component again by dynamic_cast in the recorded menu.
// The false passed to the base means that a click on the item does not trigger it automatically.
struct CustomItem : juce::PopupMenu::CustomComponent
{
    CustomItem() : juce::PopupMenu::CustomComponent (false) {}
    void getIdealSize (int& w, int& h) override { w = 300; h = 18; }
};
} // namespace

TEST (RunnerTest, MenuIsRecordedAndAnsweredOnALaterTurn)
{
    struct Case
    {
        const char* name;
        int answer;
    };
    // 0 is what a JUCE popup menu reports when it is dismissed, so no item may use it as its id.
    // 1007 is the id of the item inside the submenu, so the chosen case also covers a nested item.
    for (const auto& c : { Case { "chosen", 1007 }, Case { "dismissed", 0 } })
    {
        SCOPED_TRACE (c.name);
        ScriptedMenuRunner runner;
        // The answer is queued before the menu opens; the runner then delivers it by itself while
        // messages are pumped.
        runner.script (c.answer);
        Asker asker;

        juce::PopupMenu insert;
        insert.addCustomItem (1007, std::make_unique<CustomItem>(), nullptr, "UA_1176");
        juce::PopupMenu menu;
        // The two flags are enabled and ticked. This item has true and false and the next has
        // false and true, so a record that mixed them up would fail on both.
        menu.addItem (2, "Remove", true, false);
        menu.addItem (1, "Clear All", false, true);
        menu.addSubMenu ("Insert", insert);
        asker.openMenu (menu);

        EXPECT_FALSE (asker.menuResult.has_value()) << "answered before the loop turned";
        pumpMessages (50);
        ASSERT_TRUE (asker.menuResult.has_value());
        EXPECT_EQ (*asker.menuResult, c.answer);

        ASSERT_EQ (runner.requests.size(), 1u);
        const auto& items = runner.requests[0].items;
        // The submenu counts as one entry and its own item is nested under it, giving 3 entries
        // here and 1 below, not 4 in a row.
        ASSERT_EQ (items.size(), 3u);
        EXPECT_EQ (items[0].text, "Remove");
        EXPECT_EQ (items[0].id, 2);
        EXPECT_TRUE (items[0].enabled);
        EXPECT_FALSE (items[0].ticked);
        EXPECT_EQ (items[1].id, 1);
        EXPECT_FALSE (items[1].enabled);
        EXPECT_TRUE (items[1].ticked);
        EXPECT_EQ (items[2].text, "Insert");
        ASSERT_TRUE (items[2].hasSubMenu);
        ASSERT_EQ (items[2].subMenu.size(), 1u);
        EXPECT_EQ (items[2].subMenu[0].id, 1007);
        EXPECT_NE (dynamic_cast<CustomItem*> (items[2].subMenu[0].custom.get()), nullptr);
        EXPECT_EQ (runner.requests[0].target, &asker) << "the asker is the menu's target";
    }
}

TEST (RunnerTest, MenuAnsweredAfterTheAskerWasDeletedDoesNothing)
{
    ScriptedMenuRunner runner;
    // Declared outside the block so that it can still be read after the asker is gone.
    bool continued = false;
    {
        auto asker = std::make_unique<Asker>();
        juce::PopupMenu menu;
        menu.addItem (2, "Remove");
        // The continuation touches the asker, as the window's continuations do: were it called,
        // AddressSanitizer would report the use after free.
        MenuRunner::showAsync (*asker, menu, {}, [a = asker.get(), &continued] (int result)
                          {
                              continued = true;
                              a->menuResult = result;
                          });
        // Nothing was scripted, so the menu is still waiting for its answer when its asker goes.
        asker.reset();
    }
    // True shows that the request was still open and took the answer. The continuation is
    // therefore held back because the asker is gone, not because no answer came.
    ASSERT_TRUE (runner.answer (2));
    // The answer is delivered on a later turn, so without pumping the check below would pass
    // whether or not the continuation was dropped.
    pumpMessages (50);
    EXPECT_FALSE (continued);
}

TEST (RunnerTest, BoxIsRecordedWithIconTitleAndText)
{
    ScriptedMessageBoxRunner runner;
    Asker asker;
    MessageBoxRunner::showAsync (&asker, { juce::MessageBoxIconType::WarningIcon, "Error", "Missing email address" },
                            [&asker] { ++asker.boxesDismissed; });
    // A box may have neither an asker nor a continuation, and it is still recorded after the first
    // one.
    MessageBoxRunner::showAsync (nullptr, { juce::MessageBoxIconType::InfoIcon, "Notice", "No requester" });

    EXPECT_EQ (asker.boxesDismissed, 0);
    // No answer is scripted for boxes: the runner dismisses them once the loop turns.
    pumpMessages (50);
    EXPECT_EQ (asker.boxesDismissed, 1);
    ASSERT_EQ (runner.boxes.size(), 2u);
    EXPECT_EQ (runner.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (runner.boxes[0].title, "Error");
    EXPECT_EQ (runner.boxes[0].text, "Missing email address");
    EXPECT_EQ (runner.boxes[1].icon, juce::MessageBoxIconType::InfoIcon);
}

TEST (RunnerTest, DialogReportsHowItEnded)
{
    using Ending = DialogRunner::Ending;
    struct Case
    {
        const char* name;
        // Takes both the runner and the content, because the buttons belong to the content while
        // the close button and Escape are pressed through the runner.
        std::function<void (ScriptedDialogRunner&, OkCancelContent&)> end;
        Ending ending;
        int result;
    };
    // Three of the four rows give the result 0, so only the ending tells Cancel from the close
    // button and from Escape.
    const Case cases[] = {
        { "content's OK", [] (ScriptedDialogRunner&, OkCancelContent& c) { c.ok.triggerClick(); }, Ending::content, 1 },
        { "content's Cancel", [] (ScriptedDialogRunner&, OkCancelContent& c) { c.cancel.triggerClick(); }, Ending::content, 0 },
        { "close button", [] (ScriptedDialogRunner& r, OkCancelContent&) { EXPECT_TRUE (r.pressCloseButton()); }, Ending::closeButton, 0 },
        { "Escape", [] (ScriptedDialogRunner& r, OkCancelContent&) { EXPECT_TRUE (r.pressEscape()); }, Ending::escapeKey, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScriptedDialogRunner runner;
        Asker asker;
        OkCancelContent content;
        DialogRunner::launch (asker, dialogFor ("Settings", content, 400, 420),
                              [&asker] (DialogRunner::Outcome o)
                              {
                                  asker.dialogOutcome = o;
                                  ++asker.dialogsEnded;
                              });

        ASSERT_EQ (runner.requests.size(), 1u);
        EXPECT_EQ (runner.requests[0].title, "Settings");
        EXPECT_EQ (runner.requests[0].content, &content);
        // The test never sizes the content itself, so these values come from the launch. Width and
        // height differ, which would expose a swap.
        EXPECT_EQ (content.getWidth(), 400);
        EXPECT_EQ (content.getHeight(), 420);
        EXPECT_TRUE (content.isInDialog());

        // JUCE's triggerClick only posts the click, so for the two button rows the dialog itself
        // closes during the pumping below.
        c.end (runner, content);
        EXPECT_FALSE (asker.dialogOutcome.has_value()) << "reported before the loop turned";
        pumpMessages (50);
        ASSERT_TRUE (asker.dialogOutcome.has_value());
        EXPECT_EQ (asker.dialogOutcome->ending, c.ending);
        EXPECT_EQ (asker.dialogOutcome->result, c.result);
        EXPECT_EQ (asker.dialogsEnded, 1);

        // Presses after the dialog has ended change nothing.
        EXPECT_FALSE (runner.pressCloseButton());
        // The content outlives its dialog, so OK still calls closeDialog (1) when the click
        // arrives. With no dialog to close, that call must be harmless and report nothing.
        content.ok.triggerClick();
        pumpMessages (50);
        EXPECT_EQ (asker.dialogsEnded, 1);
        EXPECT_EQ (asker.dialogOutcome->ending, c.ending);
        EXPECT_FALSE (content.isInDialog()) << "the content keeps no close function after its dialog";
    }
}

TEST (RunnerTest, DialogEscapeIsIgnoredWhenTheDialogDoesNotAllowIt)
{
    ScriptedDialogRunner runner;
    Asker asker;
    OkCancelContent content;
    auto dialog = dialogFor ("Add Cetegory/Preset", content, 350, 170);
    // Must be set before the launch, which is given the finished description.
    dialog.escapeCloses = false;
    DialogRunner::launch (asker, dialog, [&asker] (DialogRunner::Outcome o) { asker.dialogOutcome = o; });

    EXPECT_FALSE (runner.pressEscape());
    pumpMessages (50);
    EXPECT_FALSE (asker.dialogOutcome.has_value());
    // The index is the dialog's place in the order of launching, so 0 is the one launched above.
    EXPECT_TRUE (runner.isOpen (0));
}

TEST (RunnerTest, ChooserIsRecordedAndAnswered)
{
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // Only the path matters: the file is never created, and juce::File compares by path.
    const auto picked = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chosen.txt");
    struct Case
    {
        const char* name;
        juce::Array<juce::File> answer;
    };
    for (const auto& c : { Case { "a file", { picked } }, Case { "cancelled", {} } })
    {
        SCOPED_TRACE (c.name);
        ScriptedFileChooserRunner runner;
        // An empty answer stands for cancelling, which has its own call on the runner.
        if (c.answer.isEmpty())
            runner.scriptCancel();
        else
            runner.script (c.answer);

        Asker asker;
        FileChooserRunner::choose (asker,
                                   chooserFor ("Select File", FileChooserRunner::Mode::saveFile, desktop.getChildFile ("Morlade.txt")),
                                   [&asker] (const juce::Array<juce::File>& files) { asker.chosen = files; });
        EXPECT_FALSE (asker.chosen.has_value());
        pumpMessages (50);
        ASSERT_TRUE (asker.chosen.has_value());
        // Cancelling also runs the continuation, with an empty array, so the asker learns that the
        // chooser has closed.
        EXPECT_EQ (*asker.chosen, c.answer);

        ASSERT_EQ (runner.requests.size(), 1u);
        EXPECT_EQ (runner.requests[0].title, "Select File");
        EXPECT_EQ (runner.requests[0].mode, FileChooserRunner::Mode::saveFile);
        EXPECT_EQ (runner.requests[0].initialFile, desktop.getChildFile ("Morlade.txt"));
    }
}

TEST (RunnerTest, ChooserAndDialogContinuationsDoNothingOnceTheAskerIsGone)
{
    ScriptedFileChooserRunner chooser;
    ScriptedDialogRunner dialogs;
    bool continued = false;
    // Lives outside the block, so the dialog's content remains usable after the asker has gone.
    OkCancelContent content;
    {
        Asker asker;
        FileChooserRunner::choose (asker, chooserFor ("Select File", FileChooserRunner::Mode::openFile, {}), [&continued] (const juce::Array<juce::File>&) { continued = true; });
        DialogRunner::launch (asker, dialogFor ("Settings", content, 400, 420), [&continued] (DialogRunner::Outcome) { continued = true; });
    }
    // The dialog can still be ended from its content without the asker. It must then release the
    // content, as the last check shows, but skip the continuation.
    content.ok.triggerClick();
    pumpMessages (50);
    EXPECT_FALSE (continued);
    EXPECT_FALSE (content.isInDialog());
}
