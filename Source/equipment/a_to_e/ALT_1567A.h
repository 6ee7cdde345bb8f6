#pragma once

#include "panels/ModelPanel.h"

/** The ALT_1567A model's panel, built by the model panel engine from the model's table over the
    front plate "ALT_1567A/altec_1567a_bg.jpg". The unit has host parameters created with the processor's own table ("ALT_1567A_1").
    Built by the panel factory; message thread only. */
class ALT_1567A : public ModelPanel
{
public:
    // [message]
    ALT_1567A (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "ALT_1567A/altec_1567a_bg.jpg", table())
    {
    }

    ~ALT_1567A() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
