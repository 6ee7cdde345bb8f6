/*
 * Declares a two-channel compressor unit as data: a list of 45 host parameters, a table of the
 * images and positions that show them, and a panel class that hands both the plate and the table
 * to ModelPanel. The position of an entry in the parameter list is the control id used in the
 * table, so the two must be edited together. The model declaration at the end ties them up,
 * holding the panel factory and the address of panelTable rather than a built table. It writes
 * ::ELY_ALPHA because the declaration has the same name as the class.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
// Used both by the panel's constructor and by the model declaration, so the two can't name
// different images.
constexpr const char* plate = "ELY_ALPHA/alpha_bg.jpg";

// clang-format off
const ParamSpec elyAlphaParams[] = {
    { "Threshold Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Direct Left",        ParamSpec::Int,   1,     0 },
    { "Feed Fwd Left",      ParamSpec::Int,   1,     0 },
    { "EQ On Left",         ParamSpec::Int,   1,     0 },
    { "Mix Left",           ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",        ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Freq Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Compressed Left",    ParamSpec::Int,   1,     0 },
    { "Attack Auto Left",   ParamSpec::Int,   1,     0 },
    { "EQ x10 Left",        ParamSpec::Int,   1,     0 },
    { "Gain Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Release Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "SC Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Trans Left",         ParamSpec::Int,   1,     0 },
    { "Release Auto Left",  ParamSpec::Int,   1,     0 },
    { "SC On Left",         ParamSpec::Int,   1,     0 },
    { "Soft Clip Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Left",         ParamSpec::Float, 1.0f,  0.5f },
    { "SC Freq Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Clip On Left",  ParamSpec::Int,   1,     0 },
    { "Mid Side",           ParamSpec::Int,   1,     0 },
    { "Active",             ParamSpec::Int,   1,     0 },
    { "Link",               ParamSpec::Int,   1,     0 },
    { "Threshold Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Direct Right",       ParamSpec::Int,   1,     0 },
    { "Feed Fwd Right",     ParamSpec::Int,   1,     0 },
    { "EQ On Right",        ParamSpec::Int,   1,     0 },
    { "Mix Right",          ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",       ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Freq Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Compressed Right",   ParamSpec::Int,   1,     0 },
    { "Attack Auto Right",  ParamSpec::Int,   1,     0 },
    { "EQ x10 Right",       ParamSpec::Int,   1,     0 },
    { "Gain Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Release Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "SC Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Trans Right",        ParamSpec::Int,   1,     0 },
    { "Release Auto Right", ParamSpec::Int,   1,     0 },
    { "SC On Right",        ParamSpec::Int,   1,     0 },
    { "Soft Clip Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Right",        ParamSpec::Float, 1.0f,  0.5f },
    { "SC Freq Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Clip On Right", ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
// Drawn for the knobs in the top and bottom knob rows, such as Threshold, Mix and Ratio; 90
// frames, as the rows below state.
constexpr const char* knob1 = "ELY_ALPHA/alpha_knob1_90f.png";
// Drawn for the EQ and SC gain and frequency knobs, the middle row at y 133. It also has 90
// frames.
constexpr const char* knob2 = "ELY_ALPHA/alpha_knob2_90f.png";
// Two frames, off and on. Serves the toggles except Active (id 22), which has a blue image of its
// own.
constexpr const char* white = "ELY_ALPHA/alpha_button_white_2f.png";
// Shared by meters 2 and 3, which pass a frame count of 2.
constexpr const char* lamp = "ELY_ALPHA/alpha_led.png";

/** Controls 0 to 44 (the two channels mirror each other, the shared switches between them), the
    two 16-bit LED ladders and the two lamps. No own pairs and no linkable lists: the slot's link
    modes move nothing here, and the unit's own Link switch is an ordinary control. */
const ModelTable& panelTable()
{
    // Built on the first call and then shared, unchanged, by later callers; C++ makes this
    // initialisation run once even if two threads arrive together.
    static const ModelTable table = [] {
        // Only controls and meters are filled in; the pair and linkable lists keep their defaults.
        ModelTable m;
        // Rows run in id order, and each id must match its parameter's place in elyAlphaParams: a
        // Float entry gets a knob, a 0 to 1 Int entry a toggle. A right-channel id is the left one
        // plus 24, so Attack Left is 6 and Attack Right is 30. The x positions have no such fixed
        // step: Threshold goes from 20 to 575, a shift of 555, but SC Gain from 219 to 772, a
        // shift of 553. Move each control by its own numbers.
        m.controls = {
            ControlRow::knob (0, knob1, 90, 20, 30),
            ControlRow::knob (1, knob2, 90, 24, 133),
            ControlRow::toggle (2, white, 38, 268),
            ControlRow::toggle (3, white, 85, 72),
            ControlRow::toggle (4, white, 87, 165),
            ControlRow::knob (5, knob1, 90, 67, 224),
            ControlRow::knob (6, knob1, 90, 119, 30),
            ControlRow::knob (7, knob2, 90, 123, 133),
            ControlRow::toggle (8, white, 137, 268),
            ControlRow::toggle (9, white, 184, 72),
            ControlRow::toggle (10, white, 187, 165),
            ControlRow::knob (11, knob1, 90, 167, 224),
            ControlRow::knob (12, knob1, 90, 216, 30),
            ControlRow::knob (13, knob2, 90, 219, 133),
            ControlRow::toggle (14, white, 235, 268),
            ControlRow::toggle (15, white, 281, 72),
            ControlRow::toggle (16, white, 283, 165),
            ControlRow::knob (17, knob1, 90, 263, 224),
            ControlRow::knob (18, knob1, 90, 310, 30),
            ControlRow::knob (19, knob2, 90, 313, 133),
            ControlRow::toggle (20, white, 328, 268),
            ControlRow::toggle (21, white, 411, 268),
            ControlRow::toggle (22, "ELY_ALPHA/alpha_button_blue_2f.png", 466, 268),
            ControlRow::toggle (23, white, 521, 268),
            ControlRow::knob (24, knob1, 90, 575, 30),
            ControlRow::knob (25, knob2, 90, 578, 133),
            ControlRow::toggle (26, white, 593, 268),
            ControlRow::toggle (27, white, 640, 72),
            ControlRow::toggle (28, white, 642, 165),
            ControlRow::knob (29, knob1, 90, 622, 224),
            ControlRow::knob (30, knob1, 90, 674, 30),
            ControlRow::knob (31, knob2, 90, 677, 133),
            ControlRow::toggle (32, white, 693, 268),
            ControlRow::toggle (33, white, 740, 72),
            ControlRow::toggle (34, white, 743, 165),
            ControlRow::knob (35, knob1, 90, 722, 224),
            ControlRow::knob (36, knob1, 90, 770, 30),
            ControlRow::knob (37, knob2, 90, 772, 133),
            ControlRow::toggle (38, white, 790, 268),
            ControlRow::toggle (39, white, 836, 72),
            ControlRow::toggle (40, white, 838, 165),
            ControlRow::knob (41, knob1, 90, 818, 224),
            ControlRow::knob (42, knob1, 90, 865, 30),
            ControlRow::knob (43, knob2, 90, 867, 133),
            ControlRow::toggle (44, white, 884, 268),
        };
        // A ladder of 16 LEDs needs 17 frames, one for each count from 0 to 16 lit, so the frame
        // count and the ladderOf value must change together. The lamps are level meters with two
        // frames instead. None of these rows calls setFirst, so they show frame 0 until the first
        // refresh.
        m.meters = {
            MeterRow::strip (0, "ELY_ALPHA/alpha_meter_left_17f.png", 17, 388, 60, MeterRow::ladder).ladderOf (16),
            MeterRow::strip (1, "ELY_ALPHA/alpha_meter_right_17f.png", 17, 504, 60, MeterRow::ladder).ladderOf (16),
            MeterRow::strip (2, lamp, 2, 448, 51, MeterRow::level),
            MeterRow::strip (3, lamp, 2, 482, 51, MeterRow::level),
        };
        // Initialises the static table, after which it is const.
        return m;
    }();
    // The reference stays valid until the program's statics are destroyed, so callers need no
    // copy.
    return table;
}
} // namespace

/** The ELY_ALPHA model: a two-channel compressor.
    Gives the host parameters of "ELY_ALPHA_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "ELY_ALPHA/alpha_bg.jpg". */
class ELY_ALPHA : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    ELY_ALPHA (const PanelContext& context, std::shared_ptr<Equip> unit);
};

// The base class does all the building. The unit pointer is moved into it, so code added to this
// body must not read the parameter, which may be empty by then.
ELY_ALPHA::ELY_ALPHA (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::ELY_ALPHA {
    "ELY_ALPHA",
    makeParamList ("ELY_ALPHA", 1, elyAlphaParams),
    nullptr,
    &makeModelPanel<::ELY_ALPHA>,
    plate,
    &panelTable,
};
