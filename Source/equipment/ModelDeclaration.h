#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/EquipComp.h"
#include "params/ModelIds.h"
#include "params/ParameterRegistry.h"
#include "params/ParamSpec.h"

#include <memory>

struct ModelTable;

/** What one equipment model brings: its id, its unit keys and host parameter table, how its
    panel is made, its front plate and its panel table. Each model's own file (one .cpp in its
    family folder) defines its class and its declaration beside its parameter and panel tables;
    the model list (params/ModelIds.h) names it, and the panel factory and the processor's
    parameter creation read every model from allModelDeclarations().

    @code
    const ModelDeclaration ModelDeclarations::UA_1176 {
        "UA_1176",
        makeParamList ("UA_1176", 2, ua1176Params),
        nullptr,
        &makeModelPanel<::UA_1176>,
        plate,
        &panelTable,
    };
    @endcode
*/
struct ModelDeclaration
{
    using CreateParameters = void (*) (juce::AudioProcessorValueTreeState&, ParameterRegistry&);
    using CreatePanel = std::shared_ptr<EquipComp> (*) (const PanelContext&, std::shared_ptr<Equip>);
    using PanelTable = const ModelTable& (*) ();

    /** The model id, exactly as the server sends it. */
    const char* id;

    /** The host parameter table and unit keys; empty (no rows) for a model without parameters. */
    ModelParamList parameters;

    /** When set, the model's own parameter creation, used in place of `parameters`. */
    CreateParameters createParameters;

    /** Builds the panel of a unit of this model, listening to the unit's parameters, with a
        deleter that stops the listening before any part of the panel is destroyed. */
    CreatePanel createPanel;

    /** The front plate the panel draws, relative to the equipment image folder. */
    const char* plate;

    /** The table the model panel engine builds the panel from; nullptr for a panel that is not
        built from a table (the converter loop-backs show their plate only). */
    PanelTable panelTable;
};

/** Builds a Panel for the unit through EquipComp::create: listening once the whole panel exists,
    detached before any part of it is destroyed, so that the model class needs no destructor of
    its own for that. [message] */
template <typename Panel>
std::shared_ptr<EquipComp> makeModelPanel (const PanelContext& context, std::shared_ptr<Equip> unit)
{
    return EquipComp::create<Panel> (context, std::move (unit));
}

/** Every model's declaration, defined in the model's own file. */
namespace ModelDeclarations
{
#define TESSIVAR_DECLARE_MODEL(modelId) extern const ModelDeclaration modelId;
TESSIVAR_EQUIPMENT_MODELS (TESSIVAR_DECLARE_MODEL)
#undef TESSIVAR_DECLARE_MODEL
} // namespace ModelDeclarations

/** Every model in the order of the model list; the order fixes the host parameters' indices. [any] */
const std::vector<const ModelDeclaration*>& allModelDeclarations();

/** The declaration of a model id (exact, case-sensitive), or nullptr for a model this client
    does not know. [any] */
const ModelDeclaration* findModelDeclaration (const juce::String& modelId);
