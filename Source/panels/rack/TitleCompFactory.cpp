/*
 * Turns a unit's model id into a new panel of the matching class. The link between the two is
 * position alone: createEquipComp finds the id's index in Equip::models and calls the maker at the
 * same index in makers. A new model therefore needs its panel header included here, a maker at the
 * position of its id, and a new count in the static_assert. The makers hold no state, being
 * lambdas without captures stored as plain function pointers. Their order is not that of
 * TESSIVAR_EQUIPMENT_MODELS: the fifth entry is SSL_GCOMP here and LG_AR1 there, so an index into
 * one list means nothing in the other.
 */
#include "panels/rack/TitleComp.h"

#include "equipment/a_to_e/AA_GAL.h"
#include "equipment/a_to_e/AA_LOOP.h"
#include "equipment/a_to_e/AA_ORION.h"
#include "equipment/a_to_e/ALT_1567A.h"
#include "equipment/a_to_e/ALT_RS124.h"
#include "equipment/a_to_e/API_5500.h"
#include "equipment/a_to_e/BB_HG2.h"
#include "equipment/a_to_e/CHAND_LTD2.h"
#include "equipment/a_to_e/CH_KOMP.h"
#include "equipment/a_to_e/DANG_BAX.h"
#include "equipment/a_to_e/DA_COMP2.h"
#include "equipment/a_to_e/DA_FET3.h"
#include "equipment/a_to_e/DBX_165A.h"
#include "equipment/a_to_e/ELY_ALPHA.h"
#include "equipment/a_to_e/EL_DIST.h"
#include "equipment/a_to_e/ETEC_DK.h"
#include "equipment/a_to_e/EU_LOOP.h"
#include "equipment/g_to_m/FR_LOOP.h"
#include "equipment/g_to_m/GT_GLORY.h"
#include "equipment/g_to_m/HD_BG2.h"
#include "equipment/g_to_m/IA_LH95.h"
#include "equipment/g_to_m/INFRA_CON.h"
#include "equipment/g_to_m/INFRA_TRANS.h"
#include "equipment/g_to_m/LG_AR1.h"
#include "equipment/g_to_m/LTL_SB.h"
#include "equipment/g_to_m/LYNX_LOOP.h"
#include "equipment/g_to_m/MAAG_K.h"
#include "equipment/g_to_m/MA_MAPA.h"
#include "equipment/g_to_m/MA_VAMSTR.h"
#include "equipment/g_to_m/MA_VAMU.h"
#include "equipment/n_to_r/NEVE_1057.h"
#include "equipment/n_to_r/NEVE_1058.h"
#include "equipment/n_to_r/NEVE_1064.h"
#include "equipment/n_to_r/NEVE_2057.h"
#include "equipment/n_to_r/NEVE_33609N.h"
#include "equipment/n_to_r/OVER_3706.h"
#include "equipment/n_to_r/PU_EQP1A.h"
#include "equipment/n_to_r/PYE_LIM.h"
#include "equipment/n_to_r/RND_MBC.h"
#include "equipment/n_to_r/RND_MBP.h"
#include "equipment/reverb/BRIC_M7.h"
#include "equipment/s_to_w/SM_C2.h"
#include "equipment/s_to_w/SPL_VIT.h"
#include "equipment/s_to_w/SSL_FUSION.h"
#include "equipment/s_to_w/SSL_GCOMP.h"
#include "equipment/s_to_w/STR_1660.h"
#include "equipment/s_to_w/TT_CL1B.h"
#include "equipment/s_to_w/UA_1176.h"
#include "equipment/s_to_w/UA_LA2A.h"
#include "equipment/s_to_w/WA_EQPWA.h"
#include "session/Equip.h"

#include <iterator>

namespace
{
using Maker = EquipComp* (*) (Session*, std::shared_ptr<Equip>);

/** One maker per entry of Equip::models, in its order. */
const Maker makers[] = {
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new LYNX_LOOP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new AA_LOOP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new AA_ORION (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new AA_GAL (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new SSL_GCOMP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new SM_C2 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new LG_AR1 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new API_5500 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new BB_HG2 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new EL_DIST (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new MA_VAMU (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new PU_EQP1A (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new UA_1176 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new UA_LA2A (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new WA_EQPWA (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new LTL_SB (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new SSL_FUSION (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new NEVE_33609N (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new HD_BG2 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new CH_KOMP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new DA_FET3 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new DA_COMP2 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new IA_LH95 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new ALT_1567A (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new ALT_RS124 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new CHAND_LTD2 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new NEVE_1057 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new NEVE_1058 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new NEVE_1064 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new NEVE_2057 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new PYE_LIM (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new EU_LOOP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new TT_CL1B (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new FR_LOOP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new STR_1660 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new SPL_VIT (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new DBX_165A (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new RND_MBP (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new BRIC_M7 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new MA_MAPA (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new INFRA_CON (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new MA_VAMSTR (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new ETEC_DK (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new MAAG_K (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new DANG_BAX (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new INFRA_TRANS (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new GT_GLORY (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new OVER_3706 (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new ELY_ALPHA (s, std::move (u)); },
        [] (Session* s, std::shared_ptr<Equip> u) -> EquipComp* { return new RND_MBC (s, std::move (u)); },
};
} // namespace

// Searches the ids from the front and builds at most one panel. The unit is taken by value, so
// this function holds its own share of it until the maker receives that share. Callers must expect
// an empty result, which is the normal answer for a null unit or an unlisted model and not an
// error. The session pointer is passed on unchecked.
std::unique_ptr<EquipComp> TitleComp::createEquipComp (Session* session, std::shared_ptr<Equip> unit)
{
    // Adding or removing a maker stops the build until this number is changed too, a reminder to
    // change Equip::models with it. The check counts entries only: two makers in swapped places
    // still make 50, and each of the two models would then open the other's panel.
    static_assert (std::size (makers) == 50, "one panel class per model id");
    // The length of Equip::models is compared at run time, and only in debug builds, where jassert
    // is active. It runs before the null check, so any call reveals a mismatch, even one without a
    // unit.
    jassert (Equip::models.size() == (int) std::size (makers));
    if (unit == nullptr)
        return {};

    // Both bounds are needed because release builds drop the assertion above. With 51 ids and 50
    // makers the loop ends after index 49, so the last id gets no panel instead of a read past the
    // end of the table.
    for (int k = 0; k < Equip::models.size() && k < (int) std::size (makers); ++k)
    {
        // The position found here selects the class: an id at index 12 of Equip::models gets
        // makers[12], a UA_1176 panel. An id that differs only in letter case matches nothing.
        if (Equip::models[k] == unit->model) // exact and case-sensitive
        {
            // Moving the unit inside the loop is sound only because the function returns in this
            // same pass; another turn of the loop would read unit->model through a null pointer.
            // The raw pointer from the maker goes straight into a unique_ptr, so the panel is
            // freed if attach throws.
            std::unique_ptr<EquipComp> panel (makers[k] (session, std::move (unit)));
            // The model class's constructor has finished by now, so virtual calls made from attach
            // reach its overrides, which calls made from a base class constructor would not.
            panel->attach();
            return panel;
        }
    }
    // Reached when no id matched, with the unit untouched; its share is released on return.
    return {};
}
