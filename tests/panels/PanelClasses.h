#pragma once

// Every model panel class with its model id, for the factory's tests.
#include "equipment/loops/AA_GAL.h"
#include "equipment/loops/AA_LOOP.h"
#include "equipment/loops/AA_ORION.h"
#include "equipment/colour/ALT_1567A.h"
#include "equipment/dynamics/ALT_RS124.h"
#include "equipment/eq/API_5500.h"
#include "equipment/colour/BB_HG2.h"
#include "equipment/dynamics/CHAND_LTD2.h"
#include "equipment/dynamics/CH_KOMP.h"
#include "equipment/eq/DANG_BAX.h"
#include "equipment/dynamics/DA_COMP2.h"
#include "equipment/dynamics/DA_FET3.h"
#include "equipment/dynamics/DBX_165A.h"
#include "equipment/dynamics/ELY_ALPHA.h"
#include "equipment/dynamics/EL_DIST.h"
#include "equipment/dynamics/ETEC_DK.h"
#include "equipment/loops/EU_LOOP.h"
#include "equipment/loops/FR_LOOP.h"
#include "equipment/dynamics/GT_GLORY.h"
#include "equipment/dynamics/HD_BG2.h"
#include "equipment/eq/IA_LH95.h"
#include "equipment/eq/INFRA_CON.h"
#include "equipment/colour/INFRA_TRANS.h"
#include "equipment/dynamics/LG_AR1.h"
#include "equipment/colour/LTL_SB.h"
#include "equipment/loops/LYNX_LOOP.h"
#include "equipment/eq/MAAG_K.h"
#include "equipment/eq/MA_MAPA.h"
#include "equipment/dynamics/MA_VAMSTR.h"
#include "equipment/dynamics/MA_VAMU.h"
#include "equipment/eq/NEVE_1057.h"
#include "equipment/eq/NEVE_1058.h"
#include "equipment/eq/NEVE_1064.h"
#include "equipment/eq/NEVE_2057.h"
#include "equipment/dynamics/NEVE_33609N.h"
#include "equipment/dynamics/OVER_3706.h"
#include "equipment/eq/PU_EQP1A.h"
#include "equipment/dynamics/PYE_LIM.h"
#include "equipment/dynamics/RND_MBC.h"
#include "equipment/dynamics/RND_MBP.h"
#include "equipment/reverb/BRIC_M7.h"
#include "equipment/dynamics/SM_C2.h"
#include "equipment/colour/SPL_VIT.h"
#include "equipment/colour/SSL_FUSION.h"
#include "equipment/dynamics/SSL_GCOMP.h"
#include "equipment/dynamics/STR_1660.h"
#include "equipment/dynamics/TT_CL1B.h"
#include "equipment/dynamics/UA_1176.h"
#include "equipment/dynamics/UA_LA2A.h"
#include "equipment/eq/WA_EQPWA.h"

#include <typeinfo>

namespace tessivar::test
{
struct PanelClass
{
    const char* modelId;
    const std::type_info& type;
    const char* background;   ///< relative to the equipment image folder
};

inline const PanelClass panelClasses[] = {
    { "LYNX_LOOP", typeid (LYNX_LOOP), "LYNX_LOOP/lynx_bg.png" },
    { "AA_LOOP", typeid (AA_LOOP), "AA_LOOP/orion32hd_10mx_bg.jpg" },
    { "AA_ORION", typeid (AA_ORION), "AA_ORION/orion32hd_10mx_bg.jpg" },
    { "AA_GAL", typeid (AA_GAL), "AA_GAL/galaxy64_bg.jpg" },
    { "LG_AR1", typeid (LG_AR1), "LG_AR1/lg_ar1_bg.jpg" },
    { "CH_KOMP", typeid (CH_KOMP), "CH_KOMP/chudy_bg.png" },
    { "EU_LOOP", typeid (EU_LOOP), "EU_LOOP/euphonix_bg.jpg" },
    { "FR_LOOP", typeid (FR_LOOP), "FR_LOOP/focusrite_bg.jpg" },
    { "ALT_1567A", typeid (ALT_1567A), "ALT_1567A/altec_1567a_bg.jpg" },
    { "ALT_RS124", typeid (ALT_RS124), "ALT_RS124/altec_rs124_bg.png" },
    { "API_5500", typeid (API_5500), "API_5500/api5500_bg.png" },
    { "BB_HG2", typeid (BB_HG2), "BB_HG2/hg2_bg.png" },
    { "BRIC_M7", typeid (BRIC_M7), "BRIC_M7/bricasti_bg_midi.jpg" },
    { "CHAND_LTD2", typeid (CHAND_LTD2), "CHAND_LTD2/ch_ltd2_bg.png" },
    { "DA_COMP2", typeid (DA_COMP2), "DA_COMP2/da_comp2_bg.jpg" },
    { "DA_FET3", typeid (DA_FET3), "DA_FET3/fet3_bg.png" },
    { "DBX_165A", typeid (DBX_165A), "DBX_165A/dbx_165a_bg.jpg" },
    { "EL_DIST", typeid (EL_DIST), "EL_DIST/dist_bg.png" },
    { "ETEC_DK", typeid (ETEC_DK), "ETEC_DK/etec_bg.jpg" },
    { "HD_BG2", typeid (HD_BG2), "HD_BG2/hd_bg2_bg.png" },
    { "IA_LH95", typeid (IA_LH95), "IA_LH95/ia_lh95_bg.jpg" },
    { "INFRA_CON", typeid (INFRA_CON), "INFRA_CON/infra_con_bg.jpg" },
    { "LTL_SB", typeid (LTL_SB), "LTL_SB/sb_bg.png" },
    { "MA_MAPA", typeid (MA_MAPA), "MA_MAPA/mapa_bg.jpg" },
    { "MA_VAMSTR", typeid (MA_VAMSTR), "MA_VAMSTR/ma_vamstr_bg.jpg" },
    { "MA_VAMU", typeid (MA_VAMU), "MA_VAMU/vamu_bg.jpg" },
    { "MAAG_K", typeid (MAAG_K), "MAAG_K/maag_k_bg.jpg" },
    { "NEVE_1057", typeid (NEVE_1057), "NEVE_1057/neve_1057_bg.jpg" },
    { "NEVE_1058", typeid (NEVE_1058), "NEVE_1058/neve_1058_bg.jpg" },
    { "NEVE_1064", typeid (NEVE_1064), "NEVE_1064/neve_1064_bg.jpg" },
    { "NEVE_2057", typeid (NEVE_2057), "NEVE_2057/neve_2057_bg.jpg" },
    { "NEVE_33609N", typeid (NEVE_33609N), "NEVE_33609N/neve33609n_bg.png" },
    { "PU_EQP1A", typeid (PU_EQP1A), "PU_EQP1A/eqp1a_bg.png" },
    { "PYE_LIM", typeid (PYE_LIM), "PYE_LIM/pye_lim_bg.png" },
    { "RND_MBP", typeid (RND_MBP), "RND_MBP/rnd_mbp_bg.jpg" },
    { "SM_C2", typeid (SM_C2), "SM_C2/sm_c2_bg.jpg" },
    { "SPL_VIT", typeid (SPL_VIT), "SPL_VIT/spl_vit_bg.jpg" },
    { "SSL_FUSION", typeid (SSL_FUSION), "SSL_FUSION/fusion_bg.png" },
    { "SSL_GCOMP", typeid (SSL_GCOMP), "SSL_GCOMP/gcomp_bg.png" },
    { "STR_1660", typeid (STR_1660), "STR_1660/strohm_bg.jpg" },
    { "TT_CL1B", typeid (TT_CL1B), "TT_CL1B/tt_cl1b_bg.jpg" },
    { "UA_1176", typeid (UA_1176), "UA_1176/ua1176_bg.png" },
    { "UA_LA2A", typeid (UA_LA2A), "UA_LA2A/la2a_bg.png" },
    { "WA_EQPWA", typeid (WA_EQPWA), "WA_EQPWA/eqpwa_bg.png" },
    { "DANG_BAX", typeid (DANG_BAX), "DANG_BAX/bax_bg.jpg" },
    { "INFRA_TRANS", typeid (INFRA_TRANS), "INFRA_TRANS/infra_trans_bg.jpg" },
    { "GT_GLORY", typeid (GT_GLORY), "GT_GLORY/glory_bg.jpg" },
    { "OVER_3706", typeid (OVER_3706), "OVER_3706/over_bg.jpg" },
    { "ELY_ALPHA", typeid (ELY_ALPHA), "ELY_ALPHA/alpha_bg.jpg" },
    { "RND_MBC", typeid (RND_MBC), "RND_MBC/mbc_bg.jpg" },
};
} // namespace tessivar::test
