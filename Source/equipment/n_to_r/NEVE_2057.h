#pragma once

#include "panels/ModelPanel.h"

/** The NEVE_2057 model's panel, built by the model panel engine from the model's table over the
    front plate "NEVE_2057/neve_2057_bg.jpg". The unit has host parameters created with the processor's own table ("NEVE_2057_1").
    Built by the panel factory; message thread only. */
class NEVE_2057 : public ModelPanel
{
public:
    // [message]
    NEVE_2057 (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "NEVE_2057/neve_2057_bg.jpg", table())
    {
    }

    ~NEVE_2057() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
