// The buffer graph off screen: how many values a curve keeps, where a value lands in the plot,
// what one and two values cover, and the underflow mark.
#include <gtest/gtest.h>

#include "editor/top/BufferGraph.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/PanelTestKit.h"

using namespace tessivar::test;

namespace
{
bool isBlack (juce::Colour c) { return c.getRed() < 16 && c.getGreen() < 16 && c.getBlue() < 16; }

/** The half-transparent orange over black, once or twice (about 114, 51, 20 and 171, 77, 30). */
bool isCurve (juce::Colour c)
{
    return c.getRed() > 90 && c.getGreen() > 35 && c.getGreen() * 10 < c.getRed() * 6 && c.getBlue() < 60;
}

bool isRed (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 40 && c.getBlue() < 40; }

bool isWhite (juce::Colour c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230; }

struct Graph
{
    Graph() { graph.setBounds (0, 0, 130, 90); }

    juce::Image render (const std::string& name) { return snapshotToPng (graph, name); }

    BufferGraph graph;
};
} // namespace

TEST (BufferGraphTest, EachCurveKeepsItsLast130Values)
{
    Graph g;
    for (int i = 0; i < 131; ++i)
        g.graph.setClientValue ((float) i / 1000.0f);
    for (int i = 0; i < 5; ++i)
        g.graph.setServerValue (0.5f);

    const auto client = g.graph.getValues (BufferGraph::client);
    ASSERT_EQ (client.size(), 130u);
    EXPECT_FLOAT_EQ (client.front(), 0.001f) << "only the oldest value goes";
    EXPECT_FLOAT_EQ (client.back(), 0.130f);
    EXPECT_EQ (g.graph.getValues (BufferGraph::server).size(), 5u) << "the other curve keeps its own";

    // At most one value more than the plot is wide is drawn: the outline stays inside the plot.
    const auto plot = g.graph.getPlotArea();
    EXPECT_EQ (plot, juce::Rectangle<int> (1, 19, 128, 70));
    const auto bounds = g.graph.getOutline (BufferGraph::client).getBounds();
    EXPECT_GE (bounds.getX(), (float) plot.getX());
    EXPECT_EQ (bounds.getRight(), (float) plot.getRight());
}

// Where values land: 0 on the plot's bottom edge, 1 on its top edge; one value is a line, two
// fill a column one pixel wide.
TEST (BufferGraphTest, ValuesLandBetweenTheBottomAndTheTopEdge)
{
    struct Case
    {
        const char* name;
        std::vector<float> values;
        float top;   // the outline's top, relative to the plot's top
        float width; // the outline's width
    };
    const Case cases[] = {
        { "one value 1", { 1.0f }, 0.0f, 0.0f },
        { "two values 1", { 1.0f, 1.0f }, 0.0f, 1.0f },
        { "two values 0", { 0.0f, 0.0f }, 70.0f, 1.0f },
        { "two values 0.5", { 0.5f, 0.5f }, 35.0f, 1.0f },
        { "three values", { 0.0f, 1.0f, 0.25f }, 0.0f, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Graph g;
        for (auto v : c.values)
            g.graph.setClientValue (v);
        const auto plot = g.graph.getPlotArea().toFloat();
        const auto bounds = g.graph.getOutline (BufferGraph::client).getBounds();
        EXPECT_FLOAT_EQ (bounds.getY() - plot.getY(), c.top);
        EXPECT_FLOAT_EQ (bounds.getBottom(), plot.getBottom());
        EXPECT_FLOAT_EQ (bounds.getWidth(), c.width);
        EXPECT_FLOAT_EQ (bounds.getRight(), plot.getRight());
    }

    // Drawn: two full values fill the plot's last pixel column from top to bottom, nothing else.
    Graph full;
    full.graph.setClientValue (1.0f);
    full.graph.setClientValue (1.0f);
    auto image = full.render ("buffer-graph-full-column");
    const auto plot = full.graph.getPlotArea();
    const int last = plot.getRight() - 1;
    EXPECT_TRUE (isCurve (image.getPixelAt (last, plot.getY())));
    EXPECT_TRUE (isCurve (image.getPixelAt (last, plot.getBottom() - 1)));
    EXPECT_TRUE (isBlack (image.getPixelAt (last - 1, plot.getCentreY())));

    // One value alone and values of 0 cover nothing.
    for (const auto& values : { std::vector<float> { 1.0f }, std::vector<float> { 0.0f, 0.0f, 0.0f } })
    {
        Graph g;
        for (auto v : values)
            g.graph.setClientValue (v);
        image = g.render ("buffer-graph-no-area");
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                ASSERT_TRUE (isBlack (image.getPixelAt (x, y))) << x << ", " << y;
    }
}

// The mark: a red frame and "Underflow" 5 pixels below the plot's top; a click or clear() takes
// it away (clear() also forgets the values).
TEST (BufferGraphTest, UnderflowMarkAndWhatClearsIt)
{
    Graph g;
    auto image = g.render ("buffer-graph-empty");
    const auto plot = g.graph.getPlotArea();
    EXPECT_TRUE (isWhite (image.getPixelAt (plot.getX() - 1, plot.getCentreY())));
    EXPECT_TRUE (isBlack (image.getPixelAt (plot.getCentreX(), plot.getCentreY())));

    const auto textRows = [&] (const juce::Image& im) {
        int first = -1, last = -1;
        for (int y = plot.getY(); y < plot.getBottom(); ++y)
            for (int x = plot.getX(); x < plot.getRight(); ++x)
                if (! isBlack (im.getPixelAt (x, y)) && ! isCurve (im.getPixelAt (x, y)))
                {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return std::make_pair (first, last);
    };
    EXPECT_EQ (textRows (image).first, -1);

    enum class Clear { click, clearCall };
    for (auto how : { Clear::click, Clear::clearCall })
    {
        SCOPED_TRACE (how == Clear::click ? "click" : "clear");
        for (int i = 0; i < 40; ++i)
            g.graph.setServerValue (0.3f);
        g.graph.underflow = true;
        image = g.render ("buffer-graph-underflow");
        EXPECT_TRUE (isRed (image.getPixelAt (plot.getX() - 1, plot.getCentreY())));
        EXPECT_TRUE (isRed (image.getPixelAt (plot.getCentreX(), plot.getY() - 1)));
        const auto [first, last] = textRows (image);
        EXPECT_GE (first, plot.getY() + 5);
        EXPECT_LE (first, plot.getY() + 8) << "the caption's top sits 5 pixels below the plot's top";
        EXPECT_LT (last, plot.getY() + 20);

        if (how == Clear::click)
            click (g.graph);
        else
            g.graph.clear();
        EXPECT_FALSE (g.graph.underflow);
        image = g.render ("buffer-graph-cleared");
        EXPECT_TRUE (isWhite (image.getPixelAt (plot.getX() - 1, plot.getCentreY())));
        EXPECT_EQ (textRows (image).first, -1);
        EXPECT_EQ (g.graph.getValues (BufferGraph::server).size(), how == Clear::click ? 40u : 0u);
        EXPECT_EQ (g.graph.getOutline (BufferGraph::server).isEmpty(), how == Clear::clearCall);
    }
}
