#pragma once

#include <juce_events/juce_events.h>

namespace tessivar::test
{
/** Runs the message loop for a while, so that asynchronous updates and answers posted by the
    scripted runners arrive. */
inline void pumpMessages (int ms = 20) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }
} // namespace tessivar::test
