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

    /** Five knobs, stepped and continuous (Gain, control 0, at the far right); a dual-mono pair
        links every one with its twin. */
    static const ModelTable& table()
    {
        static const ModelTable t {
            {
                ControlRow::knob (0, "NEVE_2057/neve_2057_knob1_90f.png", 90, 715, 34),
                ControlRow::stepped (1, "NEVE_2057/neve_2057_knob2_5f.png", 5, 374, 32),
                ControlRow::knob (2, "NEVE_2057/neve_2057_knob1_90f.png", 90, 526, 34),
                ControlRow::stepped (3, "NEVE_2057/neve_2057_knob3_4f.png", 4, 48, 28),
                ControlRow::knob (4, "NEVE_2057/neve_2057_knob1_90f.png", 90, 195, 34),
            },
            {}, // no meters
            {}, // no own pairs
            {},
            { 0, 1, 2, 3, 4 },
            {},
            {}, // no lamp rules
        };
        return t;
    }
};
