#include "EquipmentParameters.h"

#include "equipment/a_to_e/API_5500.h"
#include "equipment/a_to_e/BB_HG2.h"
#include "equipment/reverb/BRIC_M7.h"
#include "equipment/a_to_e/CHAND_LTD2.h"
#include "equipment/a_to_e/DA_COMP2.h"
#include "equipment/a_to_e/DA_FET3.h"
#include "equipment/a_to_e/ELY_ALPHA.h"
#include "equipment/a_to_e/EL_DIST.h"
#include "equipment/g_to_m/GT_GLORY.h"
#include "equipment/g_to_m/HD_BG2.h"
#include "equipment/g_to_m/IA_LH95.h"
#include "equipment/g_to_m/INFRA_CON.h"
#include "equipment/g_to_m/LTL_SB.h"
#include "equipment/g_to_m/MAAG_K.h"
#include "equipment/g_to_m/MA_MAPA.h"
#include "equipment/g_to_m/MA_VAMSTR.h"
#include "equipment/g_to_m/MA_VAMU.h"
#include "equipment/n_to_r/NEVE_1057.h"
#include "equipment/n_to_r/NEVE_1064.h"
#include "equipment/n_to_r/NEVE_33609N.h"
#include "equipment/n_to_r/PU_EQP1A.h"
#include "equipment/n_to_r/RND_MBC.h"
#include "equipment/n_to_r/RND_MBP.h"
#include "equipment/s_to_w/SM_C2.h"
#include "equipment/s_to_w/SPL_VIT.h"
#include "equipment/s_to_w/SSL_FUSION.h"
#include "equipment/s_to_w/STR_1660.h"
#include "equipment/s_to_w/UA_1176.h"
#include "params/ParameterRegistry.h"

namespace
{
//==============================================================================
// The models whose parameters are created here rather than by a model class. Unit 2 of a model
// with two keys repeats unit 1's table under its own key.

const ParamSpec alt1567aParams[] = {
    { "Mix 1",  ParamSpec::Float, 1.0f,  0.2f },
    { "Mix 2",  ParamSpec::Float, 1.0f,  0.2f },
    { "Bass",   ParamSpec::Float, 1.0f,  0.5f },
    { "Treble", ParamSpec::Float, 1.0f,  0.5f },
    { "Master", ParamSpec::Float, 1.0f,  0.2f },
};

const ParamSpec altRs124Params[] = {
    { "Volume",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack/Release", ParamSpec::Float, 9.0f,  0.0f },
    { "Output",         ParamSpec::Int,   5,     2 },
};

const ParamSpec dbx165aParams[] = {
    { "Threshold",           ParamSpec::Float, 1.0f,  0.6f },
    { "Compression",         ParamSpec::Float, 1.0f,  0.6f },
    { "Attack",              ParamSpec::Float, 1.0f,  0.5f },
    { "Auto Attack/Release", ParamSpec::Int,   1,     0 },
    { "Release",             ParamSpec::Float, 1.0f,  0.5f },
    { "Stop Level",          ParamSpec::Float, 1.0f,  0.5f },
    { "Output Gain",         ParamSpec::Float, 1.0f,  0.5f },
};

const ParamSpec etecDkParams[] = {
    { "Attack Left",   ParamSpec::Int,   5,     0 },
    { "Level Left",    ParamSpec::Int,   11,    0 },
    { "Release Left",  ParamSpec::Int,   5,     0 },
    { "Attack Right",  ParamSpec::Int,   5,     0 },
    { "Level Right",   ParamSpec::Int,   11,    0 },
    { "Release Right", ParamSpec::Int,   5,     0 },
    { "Limit",         ParamSpec::Int,   1,     0 },
};

const ParamSpec neve1058Params[] = {
    { "Gain",            ParamSpec::Int,   2,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     0 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
};

const ParamSpec neve2057Params[] = {
    { "Gain",           ParamSpec::Float, 1.0f,  0.5f },
    { "Presence Freq",  ParamSpec::Int,   4,     4 },
    { "Presence Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",       ParamSpec::Int,   3,     1 },
    { "Low Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
};

const ParamSpec pyeLimParams[] = {
    { "Noise Thresh Left",  ParamSpec::Float, 1.0f,  0.5f },
    { "Decay Time Left",    ParamSpec::Int,   5,     2 },
    { "Threshold Left",     ParamSpec::Int,   20,    10 },
    { "Ratio Left",         ParamSpec::Int,   4,     1 },
    { "Link",               ParamSpec::Int,   1,     0 },
    { "Noise Thresh Right", ParamSpec::Float, 1.0f,  0.5f },
    { "Decay Time Right",   ParamSpec::Int,   5,     2 },
    { "Threshold Right",    ParamSpec::Int,   20,    10 },
    { "Ratio Right",        ParamSpec::Int,   4,     1 },
};

const ParamSpec sslGcompParams[] = {
    { "Threshold",        ParamSpec::Float, 1.0f,  0.75f },
    { "Attack",           ParamSpec::Int,   5,     2 },
    { "Ratio",            ParamSpec::Int,   2,     1 },
    { "Release",          ParamSpec::Int,   4,     4 },
    { "Makeup Gain",      ParamSpec::Float, 1.0f,  0.5f },
    { "Compress In/Out",  ParamSpec::Int,   1,     0 },
    { "Sidechain In/Out", ParamSpec::Int,   1,     0 },
    { "Auto Fade",        ParamSpec::Int,   1,     0 },
    { "Fade Rate",        ParamSpec::Float, 1.0f,  0.0f },
};

const ParamSpec ttCl1bParams[] = {
    { "Gain",         ParamSpec::Float, 1.0f,  0.4f },
    { "Attack",       ParamSpec::Float, 1.0f,  0.0f },
    { "Ratio",        ParamSpec::Float, 1.0f,  0.0f },
    { "Release",      ParamSpec::Float, 1.0f,  0.0f },
    { "Threshold",    ParamSpec::Float, 1.0f,  0.0f },
    { "Select",       ParamSpec::Int,   2,     1 },
    { "Meter Select", ParamSpec::Int,   2,     1 },
};

const ParamSpec uaLa2aParams[] = {
    { "Limit/Compress", ParamSpec::Int,   1,     0 },
    { "Gain",           ParamSpec::Float, 1.0f,  0.25f },
    { "Peak Reduction", ParamSpec::Float, 1.0f,  0.25f },
    { "Meter Select",   ParamSpec::Int,   2,     1 },
};

const ParamSpec waEqpwaParams[] = {
    { "Low Boost",       ParamSpec::Float, 1.0f,  0.0f },
    { "Low Freq",        ParamSpec::Int,   6,     3 },
    { "Low Atten",       ParamSpec::Float, 1.0f,  0.0f },
    { "Bandwidth",       ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost Freq", ParamSpec::Int,   6,     3 },
    { "High Atten",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Atten Freq", ParamSpec::Int,   4,     2 },
};

const ParamSpec dangBaxParams[] = {
    { "Low Cut Freq",    ParamSpec::Int,   7,     0 },
    { "Low Shelf Freq",  ParamSpec::Int,   7,     1 },
    { "Low Gain Left",   ParamSpec::Float, 1.0f,  0.49f },
    { "Low Gain Right",  ParamSpec::Float, 1.0f,  0.49f },
    { "High Gain Left",  ParamSpec::Float, 1.0f,  0.49f },
    { "High Gain Right", ParamSpec::Float, 1.0f,  0.49f },
    { "High Shelf Freq", ParamSpec::Int,   7,     1 },
    { "High Cut Freq",   ParamSpec::Int,   7,     0 },
    { "Engage",          ParamSpec::Int,   1,     1 },
};

const ParamSpec infraTransParams[] = {
    { "Trans Left",  ParamSpec::Int,   1,     0 },
    { "Trans Right", ParamSpec::Int,   1,     0 },
};

const ParamSpec over3706Params[] = {
    { "Engage",     ParamSpec::Int,   1,     1 },
    { "Non Linear", ParamSpec::Int,   1,     0 },
    { "Input",      ParamSpec::Float, 1.0f,  0.25f },
    { "Output",     ParamSpec::Float, 1.0f,  0.25f },
    { "Blend",      ParamSpec::Float, 1.0f,  0.5f },
    { "Attack",     ParamSpec::Float, 1.0f,  0.5f },
    { "Release",    ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio",      ParamSpec::Int,   4,     1 },
};

//==============================================================================
/** One step of the creation order: either a table created here or a model's own function. */
struct CreationStep
{
    ModelParamList list;
    void (*create) (juce::AudioProcessorValueTreeState&);
};

// The order fixes every parameter's index in the processor's list, which hosts save with their
// projects: never sort it and never insert in the middle.
const CreationStep creationOrder[] = {
    { makeParamList ("ALT_1567A", 1, alt1567aParams), nullptr },
    { makeParamList ("ALT_RS124", 2, altRs124Params), nullptr },
    { {}, &API_5500::createParameters },
    { {}, &BB_HG2::createParameters },
    { {}, &BRIC_M7::createParameters },
    { {}, &CHAND_LTD2::createParameters },
    { {}, &DA_COMP2::createParameters },
    { {}, &DA_FET3::createParameters },
    { makeParamList ("DBX_165A", 1, dbx165aParams), nullptr },
    { {}, &EL_DIST::createParameters },
    { makeParamList ("ETEC_DK", 1, etecDkParams), nullptr },
    { {}, &HD_BG2::createParameters },
    { {}, &IA_LH95::createParameters },
    { {}, &INFRA_CON::createParameters },
    { {}, &LTL_SB::createParameters },
    { {}, &MA_MAPA::createParameters },
    { {}, &MA_VAMSTR::createParameters },
    { {}, &MA_VAMU::createParameters },
    { {}, &MAAG_K::createParameters },
    { {}, &NEVE_1057::createParameters },
    { makeParamList ("NEVE_1058", 2, neve1058Params), nullptr },
    { {}, &NEVE_1064::createParameters },
    { makeParamList ("NEVE_2057", 2, neve2057Params), nullptr },
    { {}, &NEVE_33609N::createParameters },
    { {}, &PU_EQP1A::createParameters },
    { makeParamList ("PYE_LIM", 1, pyeLimParams), nullptr },
    { {}, &RND_MBP::createParameters },
    { {}, &SM_C2::createParameters },
    { {}, &SPL_VIT::createParameters },
    { {}, &SSL_FUSION::createParameters },
    { makeParamList ("SSL_GCOMP", 1, sslGcompParams), nullptr },
    { {}, &STR_1660::createParameters },
    { makeParamList ("TT_CL1B", 1, ttCl1bParams), nullptr },
    { {}, &UA_1176::createParameters },
    { makeParamList ("UA_LA2A", 1, uaLa2aParams), nullptr },
    { makeParamList ("WA_EQPWA", 1, waEqpwaParams), nullptr },
    { makeParamList ("DANG_BAX", 1, dangBaxParams), nullptr },
    { makeParamList ("INFRA_TRANS", 1, infraTransParams), nullptr },
    { {}, &GT_GLORY::createParameters },
    { makeParamList ("OVER_3706", 1, over3706Params), nullptr },
    { {}, &ELY_ALPHA::createParameters },
    { {}, &RND_MBC::createParameters },
};
} // namespace

void createEquipmentParameters (juce::AudioProcessorValueTreeState& store)
{
    if (auto* registry = ParameterRegistry::findFor (store))
        registry->clearEquipParams();

    for (const auto& step : creationOrder)
    {
        if (step.create != nullptr)
            step.create (store);
        else
            ParameterRegistry::createModelParameters (store, step.list);
    }
}
