#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <vector>

/** The "Buffer History" graph of the top panel: two filled curves scrolling from right to left,
    how full the plug-in's return buffer (curve 0, "client") and the server's queue (curve 1,
    "server") have been, each as a fraction of the buffering delay (0 empty, 1 one whole delay).
    The newest value sits on the plot's right edge, each older one a pixel further left; a curve
    keeps its last 130 values. A red frame with "Underflow" marks a buffer that ran dry until a
    click, clear() or the top panel removes it.

    The graph draws what it is given; the caller clamps the values to 0 ... 1.

    Ownership: a member of the top panel. Message thread only; the value lists and outlines are
    kept under a lock that paint() only tries. */
class BufferGraph : public juce::Component
{
public:
    enum Curve
    {
        client = 0,
        server = 1,
    };

    static constexpr int maxValues = 130;

    BufferGraph(); // [message]
    ~BufferGraph() override;

    //==============================================================================
    // [message]
    /** Appends a value to the client curve (dropping its oldest beyond 130) and redraws. */
    void setClientValue (float value);

    /** Appends a value to the server curve (dropping its oldest beyond 130) and redraws. */
    void setServerValue (float value);

    /** Forgets every value, empties both outlines, clears the underflow mark and repaints. */
    void clear();

    /** The values of one curve, oldest first. */
    std::vector<float> getValues (Curve curve) const;

    /** The filled outline of one curve, in the graph's coordinates. */
    juce::Path getOutline (Curve curve) const;

    /** The rectangle the curves are drawn in. */
    juce::Rectangle<int> getPlotArea() const noexcept { return plotArea; }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Shows the underflow mark; set and cleared by the top panel (repaint after), cleared by a
        click and by clear(). [message] */
    bool underflow = false;

private:
    void append (Curve curve, float value);
    void drawPaths(); // lock held

    int maxPoints = maxValues;
    juce::Label titleLabel;
    std::vector<juce::Path> paths { 2 };
    std::vector<std::deque<float>> history { 2 };
    juce::Rectangle<int> plotArea;
    juce::CriticalSection lock; // history, paths

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BufferGraph)
};
