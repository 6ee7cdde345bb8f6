#include "ui/ClickFocus.h"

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

void ClickFocus::choose (juce::Component* component)
{
    if (chosen.getComponent() == component)
        return;
    if (chosen != nullptr)
        chosen->removeKeyListener (this);
    chosen = component;
    if (component != nullptr)
        component->addKeyListener (this);
}

void ClickFocus::forget()
{
    choose (nullptr);
    handBack = nullptr;
}

void ClickFocus::mouseDown (const juce::MouseEvent&)
{
    // The framework has already given the keys to what the click focuses.
    forget();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    auto* peer = focused != nullptr ? focused->getPeer() : nullptr;
    if (peer == nullptr)
        return;
    auto* back = peer->getLastFocusedSubcomponent();
    if (back == nullptr || back == focused || back == &peer->getComponent())
        return; // getting the focus again would leave the keys where they are
    handBack = back;
    choose (focused);
}

void ClickFocus::mouseUp (const juce::MouseEvent&)
{
    // The click's action (a button that opens a field) may have moved the keys on.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (handBack != nullptr && focused != nullptr && focused != handBack.getComponent())
        choose (focused);
}

bool ClickFocus::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Typed into what the click chose, or moving on from it with the keyboard.
    forget();
    return false;
}

void ClickFocus::globalFocusChanged (juce::Component* focused)
{
    if (chosen == nullptr || handBack == nullptr || focused == nullptr || focused == chosen.getComponent())
        return; // nothing watched, the focus left the window for now, or it stays as chosen

    if (focused != handBack.getComponent())
    {
        choose (focused); // moved on without a click or key: the program chose it
        return;
    }

    auto* target = chosen.getComponent();
    forget();
    if (! target->isShowing() || ! target->isEnabled() || ! target->getWantsKeyboardFocus())
        return;

    // A field keeps its caret and selection as the click left them (one that selects its text
    // when focused would otherwise select it again).
    auto* field = dynamic_cast<juce::TextEditor*> (target);
    const auto caret = field != nullptr ? field->getCaretPosition() : 0;
    const auto selection = field != nullptr ? field->getHighlightedRegion() : juce::Range<int>();
    target->grabKeyboardFocus();
    if (field == nullptr)
        return;
    if (selection.isEmpty())
        field->setCaretPosition (caret);
    else
        field->setHighlightedRegion (selection);
}
