#pragma once

#include "editor/SubMenuItem.h"
#include "helpers/MessagePump.h"
#include "ui/DialogRunner.h"
#include "ui/FileChooserRunner.h"
#include "ui/MenuRunner.h"
#include "ui/MessageBoxRunner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tessivar::test
{

//==============================================================================
/** One item of a recorded menu, submenus included. */
struct RecordedMenuItem
{
    juce::String text;
    int id = 0;
    bool enabled = false;
    bool ticked = false;
    bool separator = false;
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> custom;
    std::vector<RecordedMenuItem> subMenu;
    bool hasSubMenu = false;
};

inline std::vector<RecordedMenuItem> recordMenuItems (const juce::PopupMenu& menu)
{
    std::vector<RecordedMenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        RecordedMenuItem r;
        r.text = item.text;
        r.id = item.itemID;
        r.enabled = item.isEnabled;
        r.ticked = item.isTicked;
        r.separator = item.isSeparator;
        r.custom = item.customComponent;
        // A submenu made when shown is recorded as it would be shown now.
        juce::PopupMenu built;
        if (const auto* sub = SubMenuItem::subMenuOf (item, built))
        {
            r.hasSubMenu = true;
            r.subMenu = recordMenuItems (*sub);
        }
        items.push_back (std::move (r));
    }
    return items;
}

/** Installed for its lifetime: records every menu and answers it, on a later turn of the message
    loop, with the next scripted id (0 = dismissed). A menu with no scripted answer waits until
    answer() is called. Lives on a test's stack. */
class ScriptedMenuRunner : public MenuRunner
{
public:
    struct Request
    {
        std::vector<RecordedMenuItem> items;
        juce::Component* target = nullptr;
        bool answered = false;
    };

    ScriptedMenuRunner() : previous (MenuRunner::install (this)) {}
    ~ScriptedMenuRunner() override { MenuRunner::install (previous); }

    /** The answer for the next menu that opens. */
    void script (int id) { scripted.push_back (id); }

    /** Answers the oldest open menu; false when none is open. */
    bool answer (int id)
    {
        for (size_t i = 0; i < requests.size(); ++i)
            if (! requests[i].answered)
            {
                post (i, id);
                return true;
            }
        return false;
    }

    std::vector<Request> requests;

protected:
    void run (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> done) override
    {
        requests.push_back ({ recordMenuItems (menu), options.getTargetComponent(), false });
        answers.push_back (std::move (done));
        if (! scripted.empty())
        {
            const int id = scripted.front();
            scripted.pop_front();
            post (requests.size() - 1, id);
        }
    }

private:
    void post (size_t index, int id)
    {
        requests[index].answered = true;
        juce::MessageManager::callAsync ([done = answers[index], id] { done (id); });
    }

    MenuRunner* previous;
    std::deque<int> scripted;
    std::vector<std::function<void (int)>> answers;
};

//==============================================================================
/** Installed for its lifetime: records every box and dismisses it on a later turn of the
    message loop; a question is recorded in boxes too and answered with the next scripted answer
    (declined when none is scripted). Lives on a test's stack. */
class ScriptedMessageBoxRunner : public MessageBoxRunner
{
public:
    ScriptedMessageBoxRunner() : previous (MessageBoxRunner::install (this)) {}
    ~ScriptedMessageBoxRunner() override { MessageBoxRunner::install (previous); }

    /** The answer for the next question. */
    void scriptAnswer (bool confirm) { answers.push_back (confirm); }

    std::vector<Box> boxes;
    std::vector<juce::String> questions; // the confirming button's text of each question asked

protected:
    void run (juce::Component*, const Box& box, std::function<void()> dismissed) override
    {
        boxes.push_back (box);
        juce::MessageManager::callAsync (std::move (dismissed));
    }

    void runQuestion (juce::Component*, const Box& box, const juce::String& confirmText,
                      std::function<void (bool)> answered) override
    {
        boxes.push_back (box);
        questions.push_back (confirmText);
        bool confirm = false;
        if (! answers.empty())
        {
            confirm = answers.front();
            answers.pop_front();
        }
        juce::MessageManager::callAsync ([answered = std::move (answered), confirm] { answered (confirm); });
    }

private:
    MessageBoxRunner* previous;
    std::deque<bool> answers;
};

//==============================================================================
/** Installed for its lifetime: records every dialog. A dialog stays open until its content
    closes it (DialogContent::closeDialog) or the test presses its close button or Escape; the
    ending reaches the caller on a later turn of the message loop. Lives on a test's stack. */
class ScriptedDialogRunner : public DialogRunner
{
public:
    struct Request
    {
        juce::String title;
        juce::Component* content = nullptr;
        int width = 0;
        int height = 0;
        bool escapeCloses = false;
        bool ended = false;
    };

    ScriptedDialogRunner() : previous (DialogRunner::install (this)) {}
    ~ScriptedDialogRunner() override { DialogRunner::install (previous); }

    /** The window's close button of the latest open dialog; false when none is open. */
    bool pressCloseButton() { return endLatest ({ Ending::closeButton, 0 }, false); }

    /** Escape in the latest open dialog; false when none is open or Escape does not close it. */
    bool pressEscape() { return endLatest ({ Ending::escapeKey, 0 }, true); }

    bool isOpen (size_t index) const { return index < requests.size() && ! requests[index].ended; }

    std::vector<Request> requests;

protected:
    std::function<void (int)> run (juce::Component&, const Dialog& dialog, std::function<void (Outcome)> finished) override
    {
        requests.push_back ({ dialog.title, dialog.content, dialog.width, dialog.height, dialog.escapeCloses, false });
        endings.push_back (std::move (finished));
        const auto index = requests.size() - 1;
        return [this, index] (int result) { end (index, { Ending::content, result }); };
    }

private:
    bool endLatest (Outcome outcome, bool needsEscape)
    {
        for (size_t i = requests.size(); i-- > 0;)
            if (! requests[i].ended)
            {
                if (needsEscape && ! requests[i].escapeCloses)
                    return false;
                end (i, outcome);
                return true;
            }
        return false;
    }

    void end (size_t index, Outcome outcome)
    {
        if (requests[index].ended)
            return;
        requests[index].ended = true;
        juce::MessageManager::callAsync ([finished = endings[index], outcome] { finished (outcome); });
    }

    DialogRunner* previous;
    std::vector<std::function<void (Outcome)>> endings;
};

//==============================================================================
/** Installed for its lifetime: records every chooser and answers it, on a later turn of the
    message loop, with the next scripted files (an empty list = cancelled). A chooser with no
    scripted answer is cancelled. Lives on a test's stack. */
class ScriptedFileChooserRunner : public FileChooserRunner
{
public:
    ScriptedFileChooserRunner() : previous (FileChooserRunner::install (this)) {}
    ~ScriptedFileChooserRunner() override { FileChooserRunner::install (previous); }

    void script (juce::Array<juce::File> files) { scripted.push_back (std::move (files)); }
    void scriptCancel() { scripted.push_back ({}); }

    std::vector<Chooser> requests;

protected:
    void run (const Chooser& chooser, std::function<void (const juce::Array<juce::File>&)> answer) override
    {
        requests.push_back (chooser);
        juce::Array<juce::File> files;
        if (! scripted.empty())
        {
            files = scripted.front();
            scripted.pop_front();
        }
        juce::MessageManager::callAsync ([answer = std::move (answer), files] { answer (files); });
    }

private:
    FileChooserRunner* previous;
    std::deque<juce::Array<juce::File>> scripted;
};
} // namespace tessivar::test
