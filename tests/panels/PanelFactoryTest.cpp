// The panel factory over the 50 model ids, and every model's panel class (named as its id, built
// from its declaration's panel table): built for each of its unit keys (with and without a
// parameter list), with indicator values, its front plate read back from a render; the loop-back
// panels bare and quiet.
#include "PanelClasses.h"
#include "helpers/ModelLookup.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "panels/ModelPanel.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessivar::test;

namespace
{
// The match is exact and case-sensitive. The list decides which models the first test expects to
// have no ModelPanel and which ones the last test visits, so a new loop-back model has to be added
// here too.
bool isLoopBack (const juce::String& model)
{
    return juce::StringArray { "LYNX_LOOP", "AA_LOOP", "AA_ORION", "AA_GAL", "EU_LOOP", "FR_LOOP" }.contains (model);
}
} // namespace

TEST (PanelFactoryTest, EachModelIdGivesItsOwnClassAndNothingElseGivesAPanel)
{
    // A fatal check, because the loop below pairs the two lists by index: one missing or extra
    // entry would shift every later comparison.
    ASSERT_EQ ((int) std::size (panelClasses), Equip::models.size());
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    for (size_t k = 0; k < std::size (panelClasses); ++k)
    {
        const auto& c = panelClasses[k];
        SCOPED_TRACE (c.modelId);
        EXPECT_EQ (Equip::models[(int) k], c.modelId);
        auto panel = TitleComp::createEquipComp (f.context(), Equip::create (100, c.modelId, juce::String (c.modelId) + "_1", 0));
        ASSERT_NE (panel, nullptr);
        // Dereferencing inside typeid yields the class of the object itself rather than the base
        // class the factory returns, so a panel built from a neighbour's class is caught.
        EXPECT_EQ (dynamicClassName (typeid (*panel)), c.modelId);
        const auto& model = modelDeclaration (c.modelId);
        EXPECT_STREQ (model.plate, c.background);
        // The cast gives null for a panel that is not a ModelPanel. The next two checks tie three
        // facts together: being on the loop-back list, having no panel table and not being a
        // ModelPanel must coincide.
        const auto* engine = dynamic_cast<ModelPanel*> (panel.get());
        EXPECT_EQ (engine == nullptr, isLoopBack (c.modelId));
        EXPECT_EQ (model.panelTable == nullptr, engine == nullptr);
        // The expectations above do not stop the test on failure, so both pointers are checked
        // again before use. Addresses are compared, not contents: a panel holding an equal copy of
        // the table would fail.
        if (engine != nullptr && model.panelTable != nullptr)
        {
            EXPECT_EQ (&engine->getTable(), &model.panelTable());
        }
        EXPECT_TRUE (panel->getBounds().isEmpty());    // no bounds, no parent
        EXPECT_EQ (panel->getParentComponent(), nullptr);
        EXPECT_TRUE (panel->isAttached());
    }
    // Near misses of a real id (lower case, a trailing space), the empty id and an unknown one:
    // the lookup must neither trim nor fold case.
    for (const char* model : { "ua_1176", "UA_1176 ", "", "ZZ_PROTO" })
        EXPECT_EQ (TitleComp::createEquipComp (f.context(), Equip::create (100, model, "X_1", 0)), nullptr) << model;
    EXPECT_EQ (TitleComp::createEquipComp (f.context(), nullptr), nullptr);
}

TEST (PanelFactoryTest, EveryPanelBuildsForItsKeysWithIndicatorValuesAndShowsItsPlate)
{
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 11, 11 }, { 14, 14 }, { 16, 16 }, { 17, 17 }, { 18, 18 } }); // the stand-in's units
    f.drain();
    std::this_thread::sleep_for (std::chrono::milliseconds (350));
    // The baseline is taken after the wait, so that control messages caused by connecting and
    // racking the units are not blamed on the panels.
    const auto before = f.server.recordLinesWith ({ "\"type\":\"SET_CONTROL\"" }).size();

    // Keys without a list first: nothing is sent for them.
    for (const char* suffix : { "_3", "_1" })
    {
        // The whole "_3" pass finishes before the first "_1" panel is built; in the other order,
        // anything the "_1" panels send would blur the count compared below.
        for (const auto& c : panelClasses)
        {
            const auto key = juce::String (c.modelId) + suffix;
            SCOPED_TRACE (key.toStdString());
            auto unit = RenderProbe::makeUnit (200, c.modelId, key, { 0.5, 1.0, 7.0 });
            RenderProbe probe (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
            if (juce::String (suffix) == "_3")
            {
                EXPECT_TRUE (probe.panel->getUnitParams().empty());
            }
            probe.panel->updateIndicators();
            // Calling the timer directly runs the indicator refresh at once, without depending on
            // the message loop or the timer's interval.
            probe.panel->timerCallback (EquipComp::indicatorTimerId);
            // Of the 100 renders only two get a name: one model with a panel table and one
            // loop-back model, both in the "_1" pass.
            const bool save = juce::String (suffix) == "_1" && (juce::String (c.modelId) == "UA_1176" || juce::String (c.modelId) == "AA_GAL");
            probe.render (save ? "factory-" + juce::String (c.modelId) : juce::String());
            EXPECT_EQ (probe.readBackground(), codeOf (c.background, 0));
            EXPECT_EQ (probe.image.getPixelAt (0, 0), juce::Colours::black);
        }
        if (juce::String (suffix) == "_3")
        {
            // Work still queued on the message thread is run first, then the server gets time to
            // record it; without both, a late message would escape the count.
            pumpMessages();
            std::this_thread::sleep_for (std::chrono::milliseconds (350));
            EXPECT_EQ (f.server.recordLinesWith ({ "\"type\":\"SET_CONTROL\"" }).size(), before);
        }
    }
}

TEST (PanelFactoryTest, LoopBackPanelsAreBareAndQuiet)
{
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    for (const auto& c : panelClasses)
    {
        if (! isLoopBack (c.modelId))
            continue;
        SCOPED_TRACE (c.modelId);
        // Without indicator values the refresh timer must stay off; with four it must run. Both
        // cases have to leave the picture unchanged.
        for (int indicators : { 0, 4 })
        {
            auto unit = RenderProbe::makeUnit (200, c.modelId, juce::String (c.modelId) + "_1", std::vector<double> ((size_t) indicators, 0.75));
            RenderProbe probe (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
            auto& panel = *probe.panel;
            EXPECT_EQ (panel.getNumChildComponents(), 0);
            EXPECT_TRUE (panel.getUnitParams().empty());
            EXPECT_TRUE (panel.getLinkableSliders().empty());
            EXPECT_TRUE (panel.getLinkableButtons().empty());
            EXPECT_EQ (panel.isTimerRunning (EquipComp::indicatorTimerId), indicators > 0);

            const auto first = probe.render (indicators == 0 ? "factory-loopback-" + juce::String (c.modelId) : juce::String());
            EXPECT_EQ (probe.readBackground(), codeOf (c.background, 0));
            const auto w = first.getWidth(), h = first.getHeight();
            // The four corners and the middle of the top edge sample the black frame. The pixel at
            // (1, 1) must then differ, which rules out an all-black image and shows the frame is
            // one pixel thick at that corner.
            for (auto corner : { juce::Point<int> (0, 0), { w - 1, 0 }, { 0, h - 1 }, { w - 1, h - 1 }, { w / 2, 0 } })
                EXPECT_EQ (first.getPixelAt (corner.x, corner.y), juce::Colours::black);
            EXPECT_NE (first.getPixelAt (1, 1), juce::Colours::black);   // the plate inside the frame

            pumpMessages (100);   // the refresh runs, when it runs, and changes nothing
            const auto second = probe.render();
            // The flag ends both loops at the first differing pixel, so a changed picture gives
            // one failure instead of one per pixel.
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = first.getPixelAt (x, y) == second.getPixelAt (x, y);
            EXPECT_TRUE (same);
        }
    }
}
