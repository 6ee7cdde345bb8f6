// A fresh plug-in instance shows each finished model panel at its parameters' default frames,
// read back from the panel's render.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "panels/rack/TitleComp.h"

#include <gtest/gtest.h>

using namespace tessivar::test;

namespace
{
/** The frames a fresh instance shows, by control (member) index. */
struct FreshCase
{
    const char* model;
    const char* key;
    std::vector<int> frames;
};

const FreshCase freshCases[] = {
    { "SSL_FUSION", "SSL_FUSION_1", { 45, 0, 36, 0, 36, 45, 0, 0, 0, 45, 45, 0, 45, 45, 0, 45, 0, 45, 0, 0 } },
};
} // namespace

TEST (ModelFreshFramesTest, AFreshInstanceShowsEachPanelsDefaultFrames)
{
    ASSERT_TRUE (installTestArtwork());
    for (const auto& c : freshCases)
    {
        SCOPED_TRACE (c.key);
        ProcessorServer f;
        auto unit = RenderProbe::makeUnit (200, c.model, c.key, {});
        RenderProbe probe (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (&f.session(), unit)));
        ASSERT_NE (probe.engine, nullptr);
        const auto& controls = probe.engine->getTable().controls;
        ASSERT_EQ (controls.size(), c.frames.size());
        probe.render (juce::String ("fresh-") + c.key);
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ (probe.readControl ((int) i), codeOf (controls[i].image, c.frames[i])) << "control " << i;
    }
}
