/*
 * Creates the plug-in window for a processor; the caller owns it.
 */
#include "processor/EditorFactory.h"

#include "editor/MainEditor.h"
#include "processor/MainProcessor.h"

juce::AudioProcessorEditor* createMainEditor (MainProcessor& processor)
{
    return new MainEditor (&processor, processor.getPanelContext());
}
