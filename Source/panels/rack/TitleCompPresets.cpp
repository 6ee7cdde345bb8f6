#include "panels/rack/TitleComp.h"

// The title bar's unit-preset operations: the selector, its recall, saving and deleting.

void TitleComp::refreshPresetSelector()
{
}

void TitleComp::comboBoxChanged (juce::ComboBox*)
{
}

void TitleComp::buttonClicked (juce::Button*)
{
}

void TitleComp::editorHidden (juce::Label*, juce::TextEditor&)
{
}
