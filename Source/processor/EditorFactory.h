#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MainProcessor;

/** Makes the plug-in window for a processor. The window sits above the processor (it includes the
    processor, never the other way round), so the processor only declares this function; the
    window's folder defines it (editor/EditorFactory.cpp). The framework owns the result and
    deletes it when the host closes the window. [message] */
juce::AudioProcessorEditor* createMainEditor (MainProcessor& processor);
