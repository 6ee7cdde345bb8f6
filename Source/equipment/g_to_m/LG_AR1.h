#pragma once

#include "panels/ModelPanel.h"

/** The LG_AR1 model's panel, built by the model panel engine from the model's table over the
    front plate "LG_AR1/lg_ar1_bg.jpg". The unit has no host parameters of its own.
    Built by the panel factory; message thread only. */
class LG_AR1 : public ModelPanel
{
public:
    // [message]
    LG_AR1 (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "LG_AR1/lg_ar1_bg.jpg", table())
    {
    }

    ~LG_AR1() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
