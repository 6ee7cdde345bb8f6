#pragma once

/** Every equipment model this client knows, one line each: X (MODEL_ID). Each model's own file in
    Source/equipment/ declares it (its unit keys, parameter table and panel); this list is the only
    other place a model is named.

    The order is the order in which the models create their host parameters, and hosts save
    parameters by index: add a new model at the end, never sort the list and never insert in
    the middle. Models without parameters may stand anywhere.

    @code
    #define NAME_OF(id) #id,
    const char* names[] { TESSIVAR_EQUIPMENT_MODELS (NAME_OF) };
    @endcode
*/
#define TESSIVAR_EQUIPMENT_MODELS(X) \
    X (LYNX_LOOP)                    \
    X (AA_LOOP)                      \
    X (AA_ORION)                     \
    X (AA_GAL)                       \
    X (LG_AR1)                       \
    X (CH_KOMP)                      \
    X (EU_LOOP)                      \
    X (FR_LOOP)                      \
    X (ALT_1567A)                    \
    X (ALT_RS124)                    \
    X (API_5500)                     \
    X (BB_HG2)                       \
    X (BRIC_M7)                      \
    X (CHAND_LTD2)                   \
    X (DA_COMP2)                     \
    X (DA_FET3)                      \
    X (DBX_165A)                     \
    X (EL_DIST)                      \
    X (ETEC_DK)                      \
    X (HD_BG2)                       \
    X (IA_LH95)                      \
    X (INFRA_CON)                    \
    X (LTL_SB)                       \
    X (MA_MAPA)                      \
    X (MA_VAMSTR)                    \
    X (MA_VAMU)                      \
    X (MAAG_K)                       \
    X (NEVE_1057)                    \
    X (NEVE_1058)                    \
    X (NEVE_1064)                    \
    X (NEVE_2057)                    \
    X (NEVE_33609N)                  \
    X (PU_EQP1A)                     \
    X (PYE_LIM)                      \
    X (RND_MBP)                      \
    X (SM_C2)                        \
    X (SPL_VIT)                      \
    X (SSL_FUSION)                   \
    X (SSL_GCOMP)                    \
    X (STR_1660)                     \
    X (TT_CL1B)                      \
    X (UA_1176)                      \
    X (UA_LA2A)                      \
    X (WA_EQPWA)                     \
    X (DANG_BAX)                     \
    X (INFRA_TRANS)                  \
    X (GT_GLORY)                     \
    X (OVER_3706)                    \
    X (ELY_ALPHA)                    \
    X (RND_MBC)
