#pragma once

#include "panels/ModelPanel.h"

/** The OVER_3706 model's panel, built by the model panel engine from the model's table over the
    front plate "OVER_3706/over_bg.jpg". The unit has host parameters created with the processor's own table ("OVER_3706_1").
    Built by the panel factory; message thread only. */
class OVER_3706 : public ModelPanel
{
public:
    // [message]
    OVER_3706 (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "OVER_3706/over_bg.jpg", table())
    {
    }

    ~OVER_3706() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
