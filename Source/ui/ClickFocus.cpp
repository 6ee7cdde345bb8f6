#include "ui/ClickFocus.h"

namespace
{
const juce::Identifier selectsAllKey ("clickFocusSelectsAll");

bool canTakeKeys (const juce::Component& c) { return c.isShowing() && c.isEnabled() && c.getWantsKeyboardFocus(); }
} // namespace

ClickFocus::ClickFocus()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    auto& desktop = juce::Desktop::getInstance();
    desktop.addGlobalMouseListener (this);
    desktop.addFocusChangeListener (this);
}

ClickFocus::~ClickFocus()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    forget();
    auto& desktop = juce::Desktop::getInstance();
    desktop.removeFocusChangeListener (this);
    desktop.removeGlobalMouseListener (this);
}

void ClickFocus::selectAllWhenFocused (juce::TextEditor& field)
{
    field.setSelectAllWhenFocused (true);
    field.getProperties().set (selectsAllKey, true);
}

bool ClickFocus::movesFocus (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    return code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey;
}

//==============================================================================
void ClickFocus::FieldState::take (juce::Component* component)
{
    field = dynamic_cast<juce::TextEditor*> (component);
    if (field == nullptr)
        return;
    caret = field->getCaretPosition();
    selection = field->getHighlightedRegion();
}

void ClickFocus::FieldState::restore() const
{
    if (field == nullptr)
        return;
    if (selection.isEmpty())
        field->setCaretPosition (caret);
    else
        field->setHighlightedRegion (selection);
}

//==============================================================================
void ClickFocus::listenTo (juce::Component* component)
{
    if (component != nullptr && component != chosen.getComponent() && ! isHandBack (component))
        component->addKeyListener (this);
}

void ClickFocus::choose (juce::Component* component)
{
    if (chosen.getComponent() == component)
        return;
    if (auto* old = chosen.getComponent(); old != nullptr && ! isHandBack (old))
        old->removeKeyListener (this);
    if (suspended != nullptr)
        suspended->setSelectAllWhenFocused (true);
    suspended = nullptr;

    listenTo (component);
    chosen = component;
    if (auto* field = dynamic_cast<juce::TextEditor*> (component); field != nullptr && field->getProperties()[selectsAllKey])
    {
        field->setSelectAllWhenFocused (false);
        suspended = field;
    }
}

void ClickFocus::forget()
{
    choose (nullptr);
    for (auto& h : handBack)
        if (auto* component = h.component.getComponent())
            component->removeKeyListener (this);
    handBack = {};
}

bool ClickFocus::isHandBack (const juce::Component* component) const
{
    return component != nullptr
           && std::any_of (handBack.begin(), handBack.end(), [component] (const auto& h) { return h.component.getComponent() == component; });
}

void ClickFocus::noteOwner()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        owner = focused;
}

//==============================================================================
void ClickFocus::mouseMove (const juce::MouseEvent&)
{
    noteOwner();
}

void ClickFocus::mouseDown (const juce::MouseEvent& e)
{
    // The framework has already given the keys to what the click focuses.
    const auto hadKeys = owner;
    forget();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    if (peer == nullptr)
        return;

    // A single click into the field that had the keys places the caret, as in a field that
    // never lost them; one whose window lost the focus just before selected all of its text.
    auto* field = dynamic_cast<juce::TextEditor*> (focused);
    if (field != nullptr && field == hadKeys.getComponent() && e.getNumberOfClicks() == 1 && ! e.mods.isShiftDown()
        && ! e.mods.isPopupMenu() && (e.eventComponent == field || field->isParentOf (e.eventComponent)))
        field->setCaretPosition (field->getTextIndexAt (e.getEventRelativeTo (field).getPosition()));

    // Where the window would hand the keys back to when it gets the focus again: the component
    // that had them at its last focus loss or, when that one cannot take them, its first field.
    auto& top = peer->getComponent();
    juce::Component* back = peer->getLastFocusedSubcomponent();
    if (back == &top || (back != nullptr && ! back->getWantsKeyboardFocus()))
        back = nullptr;
    juce::Component* first = nullptr;
    if (auto traverser = top.createKeyboardFocusTraverser())
        first = traverser->getDefaultComponent (&top);

    choose (focused);
    owner = focused;
    const std::array<juce::Component*, 2> candidates { back, first };
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        auto* c = candidates[i];
        if (c == nullptr || c == focused || isHandBack (c))
            continue;
        listenTo (c);
        handBack[i].component = c;
        handBack[i].state.take (c);
    }
}

void ClickFocus::mouseUp (const juce::MouseEvent&)
{
    // The click's action (a button that opens a field) may have moved the keys on.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (chosen != nullptr && focused != nullptr && focused != chosen.getComponent() && ! isHandBack (focused))
        choose (focused);
    noteOwner();
}

bool ClickFocus::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (chosen == nullptr)
        return false;

    if (origin == chosen.getComponent())
    {
        // Typed into what the click chose: the watch goes on, unless the key moves on from it.
        owner = origin;
        if (movesFocus (key))
            forget();
        return false;
    }

    if (! isHandBack (origin))
        return false;

    // The window handed the keys back before this key: it belongs to the chosen component.
    auto* peer = origin->getPeer();
    juce::Component::SafePointer<juce::Component> target (chosen.getComponent());
    if (! giveBack() || target == nullptr)
        return false;
    if (juce::Component::getCurrentlyFocusedComponent() == target.getComponent() && peer != nullptr)
        peer->handleKeyPress (key);
    else
        target->keyPressed (key); // the window could not move the keys just now: the key still goes there
    return true;
}

void ClickFocus::globalFocusChanged (juce::Component* focused)
{
    if (chosen == nullptr || focused == nullptr || focused == chosen.getComponent())
        return; // nothing watched, the focus left the window for now, or it stays as chosen

    if (! isHandBack (focused))
    {
        choose (focused); // moved on without a click or key: the program chose it
        owner = focused;
        return;
    }
    giveBack();
}

bool ClickFocus::giveBack()
{
    auto* target = chosen.getComponent();
    if (target == nullptr || ! canTakeKeys (*target))
    {
        forget();
        return false;
    }

    // A field keeps its caret and selection (the watch keeps one that selects its text when
    // focused from doing so); the component handed the keys gets its own back too.
    FieldState state;
    state.take (target);
    target->grabKeyboardFocus();
    state.restore();
    for (const auto& h : handBack)
        h.state.restore();
    owner = target;
    return true;
}
