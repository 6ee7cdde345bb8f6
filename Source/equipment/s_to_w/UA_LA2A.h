#pragma once

#include "panels/ModelPanel.h"

/** The UA_LA2A model's panel, built by the model panel engine from the model's table over the
    front plate "UA_LA2A/la2a_bg.png". The unit has host parameters created with the processor's own table ("UA_LA2A_1").
    Built by the panel factory; message thread only. */
class UA_LA2A : public ModelPanel
{
public:
    // [message]
    UA_LA2A (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "UA_LA2A/la2a_bg.png", table())
    {
    }

    ~UA_LA2A() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
