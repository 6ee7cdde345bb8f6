#pragma once

#include "panels/ModelPanel.h"

/** The TT_CL1B model's panel, built by the model panel engine from the model's table over the
    front plate "TT_CL1B/tt_cl1b_bg.jpg". The unit has host parameters created with the processor's own table ("TT_CL1B_1").
    Built by the panel factory; message thread only. */
class TT_CL1B : public ModelPanel
{
public:
    // [message]
    TT_CL1B (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "TT_CL1B/tt_cl1b_bg.jpg", table())
    {
    }

    ~TT_CL1B() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
