#pragma once

#include "panels/ModelPanel.h"

/** The WA_EQPWA model's panel, built by the model panel engine from the model's table over the
    front plate "WA_EQPWA/eqpwa_bg.png". The unit has host parameters created with the processor's own table ("WA_EQPWA_1").
    Built by the panel factory; message thread only. */
class WA_EQPWA : public ModelPanel
{
public:
    // [message]
    WA_EQPWA (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "WA_EQPWA/eqpwa_bg.png", table())
    {
    }

    ~WA_EQPWA() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
