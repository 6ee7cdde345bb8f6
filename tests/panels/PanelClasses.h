/*
 * Ties model ids to front plate paths in one constant table and turns an object's runtime type
 * into a readable class name. A test can walk the table, build the panel for a row's id and
 * compare the panel's class name with that same id. Nothing here keeps mutable state, so the
 * helper and the table can be used in any order.
 */
#pragma once

// Every model id, in the model list's order, with its front plate, for the factory's tests; each
// model's panel class bears its model id as its name.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace tessivar::test
{
// Filled by position from brace lists, and both members have the same type, so swapped strings in
// a row would still compile.
struct PanelClass
{
    const char* modelId;      ///< also the name of the model's panel class
    const char* background;   ///< relative to the equipment image folder
};

/** The class name of an object's dynamic type, as the source writes it ("UA_1176"). */
inline std::string dynamicClassName (const std::type_info& type)
{
    // The demangler sets this to 0 on success and to a negative value on failure.
    int status = 0;
    // Given a null buffer, the demangler allocates the result with malloc, so it must be released
    // with free, not delete.
    std::unique_ptr<char, decltype (&std::free)> name (abi::__cxa_demangle (type.name(), nullptr, nullptr, &status), &std::free);
    // The text is copied before the buffer is freed. On failure the raw name is returned, such as
    // "7UA_1176" for a global class UA_1176. A class inside a namespace comes out qualified, which
    // would not equal a bare model id.
    return status == 0 && name != nullptr ? std::string (name.get()) : std::string (type.name());
}

// Paths are written out because file names and extensions don't follow from the id: AA_LOOP and
// AA_ORION both use orion32hd_10mx_bg.jpg, each in its own folder.
inline const PanelClass panelClasses[] = {
    { "LYNX_LOOP", "LYNX_LOOP/lynx_bg.png" },
    { "AA_LOOP", "AA_LOOP/orion32hd_10mx_bg.jpg" },
    { "AA_ORION", "AA_ORION/orion32hd_10mx_bg.jpg" },
    { "AA_GAL", "AA_GAL/galaxy64_bg.jpg" },
    { "LG_AR1", "LG_AR1/lg_ar1_bg.jpg" },
    { "CH_KOMP", "CH_KOMP/chudy_bg.png" },
    { "EU_LOOP", "EU_LOOP/euphonix_bg.jpg" },
    { "FR_LOOP", "FR_LOOP/focusrite_bg.jpg" },
    { "ALT_1567A", "ALT_1567A/altec_1567a_bg.jpg" },
    { "ALT_RS124", "ALT_RS124/altec_rs124_bg.png" },
    { "API_5500", "API_5500/api5500_bg.png" },
    { "BB_HG2", "BB_HG2/hg2_bg.png" },
    { "BRIC_M7", "BRIC_M7/bricasti_bg_midi.jpg" },
    { "CHAND_LTD2", "CHAND_LTD2/ch_ltd2_bg.png" },
    { "DA_COMP2", "DA_COMP2/da_comp2_bg.jpg" },
    { "DA_FET3", "DA_FET3/fet3_bg.png" },
    { "DBX_165A", "DBX_165A/dbx_165a_bg.jpg" },
    { "EL_DIST", "EL_DIST/dist_bg.png" },
    { "ETEC_DK", "ETEC_DK/etec_bg.jpg" },
    { "HD_BG2", "HD_BG2/hd_bg2_bg.png" },
    { "IA_LH95", "IA_LH95/ia_lh95_bg.jpg" },
    { "INFRA_CON", "INFRA_CON/infra_con_bg.jpg" },
    { "LTL_SB", "LTL_SB/sb_bg.png" },
    { "MA_MAPA", "MA_MAPA/mapa_bg.jpg" },
    { "MA_VAMSTR", "MA_VAMSTR/ma_vamstr_bg.jpg" },
    { "MA_VAMU", "MA_VAMU/vamu_bg.jpg" },
    { "MAAG_K", "MAAG_K/maag_k_bg.jpg" },
    { "NEVE_1057", "NEVE_1057/neve_1057_bg.jpg" },
    { "NEVE_1058", "NEVE_1058/neve_1058_bg.jpg" },
    { "NEVE_1064", "NEVE_1064/neve_1064_bg.jpg" },
    { "NEVE_2057", "NEVE_2057/neve_2057_bg.jpg" },
    { "NEVE_33609N", "NEVE_33609N/neve33609n_bg.png" },
    { "PU_EQP1A", "PU_EQP1A/eqp1a_bg.png" },
    { "PYE_LIM", "PYE_LIM/pye_lim_bg.png" },
    { "RND_MBP", "RND_MBP/rnd_mbp_bg.jpg" },
    { "SM_C2", "SM_C2/sm_c2_bg.jpg" },
    { "SPL_VIT", "SPL_VIT/spl_vit_bg.jpg" },
    { "SSL_FUSION", "SSL_FUSION/fusion_bg.png" },
    { "SSL_GCOMP", "SSL_GCOMP/gcomp_bg.png" },
    { "STR_1660", "STR_1660/strohm_bg.jpg" },
    { "TT_CL1B", "TT_CL1B/tt_cl1b_bg.jpg" },
    { "UA_1176", "UA_1176/ua1176_bg.png" },
    { "UA_LA2A", "UA_LA2A/la2a_bg.png" },
    { "WA_EQPWA", "WA_EQPWA/eqpwa_bg.png" },
    { "DANG_BAX", "DANG_BAX/bax_bg.jpg" },
    { "INFRA_TRANS", "INFRA_TRANS/infra_trans_bg.jpg" },
    { "GT_GLORY", "GT_GLORY/glory_bg.jpg" },
    { "OVER_3706", "OVER_3706/over_bg.jpg" },
    { "ELY_ALPHA", "ELY_ALPHA/alpha_bg.jpg" },
    { "RND_MBC", "RND_MBC/mbc_bg.jpg" },
};
} // namespace tessivar::test
