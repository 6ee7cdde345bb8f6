// A fresh plug-in instance shows each finished model panel at its parameters' default frames,
// read back from the panel's render.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "rack/TitleComp.h"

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
    { "UA_1176", "UA_1176_1", { 25, 25, 0, 45, 0, 0, 1, 0, 1, 0, 0, 0 } },
    { "UA_1176", "UA_1176_2", { 25, 25, 0, 45, 0, 0, 1, 0, 1, 0, 0, 0 } },
    { "UA_LA2A", "UA_LA2A_1", { 0, 22, 22, 1 } },
    { "SM_C2", "SM_C2_1", { 0, 0, 67, 1, 2, 4, 45, 67, 1, 2, 4, 45 } },
    { "SPL_VIT", "SPL_VIT_1", { 45, 45, 0, 45, 45, 45, 45, 45, 45, 0, 0, 45, 0, 45, 0 } },
    { "SSL_GCOMP", "SSL_GCOMP_1", { 67, 2, 1, 4, 45, 0, 0, 0, 0 } },
    { "STR_1660", "STR_1660_1", { 18, 45, 45, 0, 2, 45, 0, 2, 45, 18, 45, 45 } },
    { "TT_CL1B", "TT_CL1B_1", { 36, 0, 0, 0, 0, 1, 1 } },
    { "WA_EQPWA", "WA_EQPWA_1", { 0, 3, 0, 0, 0, 3, 0, 2 } },
    { "CHAND_LTD2", "CHAND_LTD2_1", { 0, 1, 2, 12, 2, 2 } },
    { "HD_BG2", "HD_BG2_2", { 45, 0, 0, 45, 0, 0, 1, 0 } },
    { "NEVE_1057", "NEVE_1057_1", { 0, 45, 2, 45, 2, 45, 2 } },
    { "NEVE_1057", "NEVE_1057_2", { 0, 45, 2, 45, 2, 45, 2 } },
    { "NEVE_1064", "NEVE_1064_1", { 0, 45, 45, 0, 45, 0, 0 } },
    { "NEVE_1058", "NEVE_1058_2", { 0, 45, 45, 0, 45 } },
    { "NEVE_2057", "NEVE_2057_1", { 45, 4, 45, 1, 45 } },
    { "PU_EQP1A", "PU_EQP1A_2", { 0, 1, 0, 0, 0, 3, 0, 1 } },
    // Inserts on, cuts and Trans off, gains at the middle of 23.
    { "INFRA_CON", "INFRA_CON_1", { 0, 11, 0, 11, 1, 1, 1, 0, 11, 0, 11, 0, 0 } },
    { "MA_VAMSTR", "MA_VAMSTR_1", { 1, 0, 2, 45, 45, 5, 1, 2, 0, 1, 45, 5, 2, 45, 0, 1 } },
    { "DA_FET3", "DA_FET3_1", { 45, 45, 2, 45, 45, 45, 1, 45, 1, 45, 45, 2, 45, 45, 45 } },
    // Frequencies at their first frame, gains at the middle of 11, Ranges at the last of 3.
    { "API_5500", "API_5500_1", { 0, 5, 0, 0, 5, 0, 5, 0, 0, 5, 2, 2, 0, 5, 0, 0, 5, 0, 5, 0, 0, 5 } },
    // Only Meter Select on; Output at a quarter of 90 frames.
    { "DA_COMP2", "DA_COMP2_1", { 0, 22, 0, 0, 0, 1, 0, 0, 22, 0, 0, 0 } },
    // Engaged, every gain at 0.49.
    { "DANG_BAX", "DANG_BAX_1", { 0, 1, 44, 44, 44, 44, 1, 0, 1 } },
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
        RenderProbe probe (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
        ASSERT_NE (probe.engine, nullptr);
        const auto& controls = probe.engine->getTable().controls;
        ASSERT_EQ (controls.size(), c.frames.size());
        probe.render (juce::String ("fresh-") + c.key);
        for (size_t i = 0; i < controls.size(); ++i)
            EXPECT_EQ (probe.readControl ((int) i), codeOf (controls[i].image, c.frames[i])) << "control " << i;
    }
}
