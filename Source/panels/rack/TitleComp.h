#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "panels/EquipComp.h"

#include <memory>

class Equip;
class Session;

/** The title bar of a rack strip. So far it holds the panel factory, the one place that knows
    every model panel class.

    @code
    std::shared_ptr<EquipComp> panel = TitleComp::createEquipComp (session, unit);   // or null
    @endcode */
class TitleComp : public juce::Component
{
public:
    /** The panel of the unit's model: the class named as the first entry of Equip::models that
        equals the unit's model id (exact, case-sensitive text), built with the session and the
        unit and listening to the unit's parameters; empty for a model this client does not know
        or a null unit. Sets no bounds and adds the panel nowhere; the caller owns it. [message] */
    static std::unique_ptr<EquipComp> createEquipComp (Session* session, std::shared_ptr<Equip> unit);
};
