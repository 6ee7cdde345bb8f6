#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tessivar::test
{
/** Counts the repaints a component asks for, off screen: installed as the component's cached
    image, it hears every repaint() of a visible component with non-empty bounds and draws the
    component as usual. Message thread only; the component owns it once installed, so keep the
    returned pointer only while the component lives. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    /** Installs a counter on `c` and returns it. */
    static RepaintCounter& install (juce::Component& c)
    {
        auto* counter = new RepaintCounter (c);
        c.setCachedComponentImage (counter);
        return *counter;
    }

    int count = 0;

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

private:
    explicit RepaintCounter (juce::Component& c) : owner (c) {}
    juce::Component& owner;
};
} // namespace tessivar::test
