#pragma once

#include "panels/ModelPanel.h"

/** The DBX_165A model's panel, built by the model panel engine from the model's table over the
    front plate "DBX_165A/dbx_165a_bg.jpg". The unit has host parameters created with the processor's own table ("DBX_165A_1").
    Built by the panel factory; message thread only. */
class DBX_165A : public ModelPanel
{
public:
    // [message]
    DBX_165A (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "DBX_165A/dbx_165a_bg.jpg", table())
    {
    }

    ~DBX_165A() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
