// Every model's panel in a real single and dual title bar of the window's unit area: the plate
// leaves the bar's title row, its format line and both gain strips uncovered, no control lies
// under a gain strip or off its plate, and where a model's own layout is taller than the room
// between the rows the bar's controls stay in front of it and take the clicks.
#include <gtest/gtest.h>

#include "PanelClasses.h"
#include "editor/MainEditor.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ProcessorServer.h"
#include "rack/DualTitleComp.h"
#include "rack/SingleTitleComp.h"

#include <vector>

using namespace tessivar::test;

namespace
{
/** The models whose own control layout needs more height than the room between the rows:
    BRIC_M7's lowest knobs end at y 345, ELY_ALPHA's lowest knob at 284. */
const juce::StringArray tallLayouts { "BRIC_M7", "ELY_ALPHA" };

/** The bar's own controls a user reads or clicks above and below the panel. */
std::vector<std::pair<const char*, juce::Component*>> barControls (TitleComp& bar)
{
    std::vector<std::pair<const char*, juce::Component*>> controls {
        { "link", &bar.linkSelector },      { "mid/side", &bar.msSelector },          { "title", &bar.titleLabel },
        { "unit presets", &bar.presetSelector }, { "preset name", &bar.presetNameLabel }, { "save", &bar.saveButton },
        { "delete", &bar.deleteButton },    { "conversion", &bar.conversionLabel },   { "format", &bar.formatLabel },
        { "preview", &bar.previewBar },
    };
    if (auto* dual = dynamic_cast<DualTitleComp*> (&bar))
        controls.push_back ({ "view", &dual->viewSwitch });
    return controls;
}

/** True when a click at p lands on c (or a child of c). */
bool takesClickAt (TitleComp& bar, juce::Component& c, juce::Point<int> p)
{
    auto* hit = bar.getComponentAt (p);
    return hit == &c || c.isParentOf (hit);
}
} // namespace

TEST (TitleBarTest, EveryPlateLeavesTheBarAndGainStripsClear)
{
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    int id = 300;
    for (const auto& c : panelClasses)
    {
        const juce::String model (c.modelId);
        const bool tall = tallLayouts.contains (model);
        auto makePanel = [&] (const juce::String& key)
        {
            auto unit = Equip::create (++id, model, key, 0);
            unit->longName = model;
            return std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit));
        };

        for (bool dual : { false, true })
        {
            SCOPED_TRACE ((model + (dual ? " dual" : " single")).toStdString());
            std::unique_ptr<TitleComp> bar;
            if (dual)
                bar = std::make_unique<DualTitleComp> (0, &f.session(), makePanel (model + "_1"), makePanel (model + "_2"), nullptr);
            else
                bar = std::make_unique<SingleTitleComp> (0, &f.session(), makePanel (model + "_1"), nullptr);
            bar->setBounds (0, 0, MainEditor::windowWidth, MainEditor::unitAreaHeight);
            bar->setVisible (true);

            auto& panel = *bar->panel;
            const auto plate = panel.getBounds();
            ASSERT_FALSE (plate.isEmpty());
            ASSERT_NE (bar->leftGainMeter, nullptr);
            ASSERT_NE (bar->rightGainMeter, nullptr);
            const auto between = juce::Rectangle<int>::leftTopRightBottom (bar->leftGainMeter->getRight(), 0, bar->rightGainMeter->getX(),
                                                                           bar->getHeight());

            // The gain strips are never covered, and every control stands on the plate.
            for (auto* strip : { bar->leftGainMeter.get(), bar->rightGainMeter.get() })
                EXPECT_TRUE (! plate.intersects (strip->getBounds())) << plate.toString();
            EXPECT_TRUE (between.contains (plate)) << plate.toString();
            for (auto* control : panel.getChildren())
            {
                const auto inBar = control->getBounds() + plate.getPosition();
                EXPECT_TRUE (plate.contains (inBar)) << control->getName() << " " << inBar.toString() << " off " << plate.toString();
                EXPECT_TRUE (between.contains (inBar)) << control->getName() << " " << inBar.toString();
            }

            // A layout taller than the room keeps the middle of each of its own controls (where
            // BRIC_M7's program name is written) out from under the title row's texts and buttons.
            if (tall)
            {
                std::vector<juce::Component*> row { &bar->titleLabel, &bar->timeLabel, &bar->presetSelector,
                                                    &bar->presetNameLabel, &bar->saveButton, &bar->deleteButton };
                for (auto* selector : { &bar->linkSelector, &bar->msSelector })
                    if (selector->isVisible())
                        row.push_back (selector);
                for (auto* control : panel.getChildren())
                {
                    const auto inBar = control->getBounds() + plate.getPosition();
                    const auto middle = inBar.withSizeKeepingCentre (inBar.getWidth() / 2, inBar.getHeight() / 2);
                    for (auto* above : row)
                        EXPECT_FALSE (control->isVisible() && above->getBounds().intersects (middle))
                            << control->getName() << " " << inBar.toString() << " under " << above->getBounds().toString();
                }
            }

            for (const auto& [name, control] : barControls (*bar))
            {
                SCOPED_TRACE (name);
                const auto bounds = control->getBounds();
                ASSERT_FALSE (bounds.isEmpty());
                if (! tall)
                {
                    EXPECT_FALSE (plate.intersects (bounds)) << bounds.toString() << " under " << plate.toString();
                }

                // Shown, it is drawn above the plate and, if it takes clicks, takes them all over.
                const bool wasVisible = control->isVisible();
                control->setVisible (true);
                EXPECT_GT (bar->getIndexOfChildComponent (control), bar->getIndexOfChildComponent (&panel));
                bool clicks = false, childClicks = false;
                control->getInterceptsMouseClicks (clicks, childClicks);
                if (clicks)
                {
                    const auto inner = bounds.reduced (1);
                    for (auto p : { inner.getCentre(), inner.getTopLeft(), inner.getTopRight().translated (-1, 0),
                                    inner.getBottomLeft().translated (0, -1), inner.getBottomRight().translated (-1, -1) })
                        EXPECT_TRUE (takesClickAt (*bar, *control, p)) << p.toString();
                }
                control->setVisible (wasVisible);
            }

            if (model == "BRIC_M7" && ! dual)
            {
                bar->titleLabel.setVisible (true);
                juce::Image image (juce::Image::ARGB, bar->getWidth(), bar->getHeight(), true);
                {
                    juce::Graphics g (image);
                    g.fillAll (juce::Colour (0xff1b1c20));
                    g.drawImageAt (snapshot (*bar), 0, 0);
                }
                saveRender (image, "title-bar-fit-bric-m7");
            }
            if (model == "SM_C2" && ! dual)
                saveRender (snapshot (*bar), "title-bar-fit-sm-c2");
        }
    }
}
