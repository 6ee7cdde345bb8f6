/*
 * Keeps two short histories of fill values and turns each into a closed outline for paint() to
 * fill. A new value goes through append(), which trims its history and rebuilds both outlines
 * under the lock; resized() rebuilds them when the plot area changes. Painting uses the finished
 * outlines and does not read the values.
 */
#include "editor/top/BufferGraph.h"

#include "editor/top/TopTexts.h"

#include <cmath>

namespace
{
const juce::Colour curveColour { 0x80e56728 };
constexpr int titleHeight = 18;
} // namespace

BufferGraph::BufferGraph()
{
    titleLabel.setText (TopText::graphTitle, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (11.0f));
    titleLabel.setJustificationType (juce::Justification::horizontallyCentred);
    // Clicks pass through the title to the graph, so mouseDown() removes the underflow mark there
    // too.
    titleLabel.setInterceptsMouseClicks (false, false);
    titleLabel.setVisible (true);
    addAndMakeVisible (titleLabel);
}

BufferGraph::~BufferGraph() = default;

void BufferGraph::setClientValue (float value) { append (client, value); }

void BufferGraph::setServerValue (float value) { append (server, value); }

void BufferGraph::append (Curve curve, float value)
{
    const juce::ScopedLock sl (lock);
    auto& values = history[(size_t) curve];
    values.push_back (value);
    while ((int) values.size() > maxPoints)
        values.pop_front();
    drawPaths();
}

void BufferGraph::clear()
{
    {
        const juce::ScopedLock sl (lock);
        for (auto& values : history)
            values.clear();
        for (auto& path : paths)
            path.clear();
    }
    underflow = false;
    repaint();
}

std::vector<float> BufferGraph::getValues (Curve curve) const
{
    const juce::ScopedLock sl (lock);
    const auto& values = history[(size_t) curve];
    return { values.begin(), values.end() };
}

juce::Path BufferGraph::getOutline (Curve curve) const
{
    const juce::ScopedLock sl (lock);
    return paths[(size_t) curve];
}

// Walks each history from its newest value leftwards, one pixel a value. In a graph of 130 by 90
// the plot spans x 1 to 129 and y 19 to 89, so a value of 0.5 lands at 19 + 70 * 0.5 = 54.
void BufferGraph::drawPaths()
{
    const auto left = (float) plotArea.getX();
    const auto right = (float) plotArea.getRight();
    const auto bottom = (float) plotArea.getBottom();
    const auto top = (float) plotArea.getY();
    const auto height = (float) plotArea.getHeight();

    for (size_t i = 0; i < paths.size(); ++i)
    {
        auto& path = paths[i];
        path.clear();
        path.startNewSubPath (right, bottom);
        auto x = right;
        // The width may end the walk first: x 129 down to 1 gives 129 points, so the oldest of 130
        // values is kept but not drawn.
        for (auto it = history[i].rbegin(); it != history[i].rend() && x >= left; ++it)
        {
            path.lineTo (x, std::round (top + height * (1.0f - *it)));
            x -= 1.0f;
        }
        // The loop has already stepped one pixel past the last point; adding it back closes the
        // outline straight down.
        path.lineTo (x + 1.0f, bottom);
        path.closeSubPath();
    }
    repaint();
}

void BufferGraph::mouseDown (const juce::MouseEvent&)
{
    underflow = false;
    repaint();
}

void BufferGraph::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int titleH = juce::jmin (h, titleHeight);
    titleLabel.setBounds (0, 0, w, titleH);
    // Leaves one pixel on each side for the frame that paint() draws around the plot.
    plotArea = { 1, titleH + 1, juce::jmax (w - 2, 0), juce::jmax (h - titleH - 2, 0) };

    // Outlines made before the graph had its size are made again for the new plot.
    const juce::ScopedLock sl (lock);
    if (! history[client].empty() || ! history[server].empty())
        drawPaths();
}

void BufferGraph::paint (juce::Graphics& g)
{
    const auto frame = plotArea.expanded (1).toFloat();
    g.setColour (juce::Colours::white);
    g.drawRect (frame, 1.0f);
    g.setColour (juce::Colours::black);
    g.fillRect (plotArea);

    const juce::ScopedTryLock tl (lock);
    // While the lock is held elsewhere, this pass shows the empty plot instead of waiting.
    if (! tl.isLocked())
        return;

    g.setColour (curveColour);
    for (const auto& path : paths)
        if (! path.isEmpty())
            g.fillPath (path);

    if (underflow)
    {
        g.setColour (juce::Colour (0xffff0000));
        g.drawRect (frame, 1.0f);
        g.setFont (10.0f);
        g.drawText (TopText::underflow,
                    juce::Rectangle<int> (plotArea.getX(), plotArea.getY() + 5, plotArea.getWidth(),
                                          juce::jmax (plotArea.getHeight() - 10, 0)),
                    juce::Justification::centredTop, true);
    }
}
