/*
 * Describes a two-channel compressor's panel as static data and adds one rule that the table
 * cannot express. The parameter list, the control rows and the meter rows go to the ModelPanel
 * base, which builds the panel from them. The class then ties the Silk switch to the Transformer
 * button: the constructor applies the rule once and starts listening, each later click applies it
 * again, and painting reads the same button state to decide on the cover.
 */
#include "equipment/dynamics/RND_MBC.h"

#include "equipment/ModelDeclaration.h"
#include "panels/frames/FilmStrip.h"

namespace
{
constexpr const char* plate = "RND_MBC/mbc_bg.jpg";

// The knob names are written as one word each ("freqLeft"); the ids keep them.
// clang-format off
const ParamSpec rndMbcParams[] = {
    { "SC HPF Left",    ParamSpec::Int,   1,     0 },
    { "freqLeft",       ParamSpec::Float, 1.0f,  0.49f },
    { "gainLeft",       ParamSpec::Float, 1.0f,  0.49f },
    { "thresholdLeft",  ParamSpec::Float, 1.0f,  0.49f },
    { "releaseLeft",    ParamSpec::Float, 1.0f,  0.49f },
    { "Limiter",        ParamSpec::Int,   1,     0 },
    { "Transformer",    ParamSpec::Int,   1,     0 },
    { "Link",           ParamSpec::Int,   1,     0 },
    { "Silk",           ParamSpec::Int,   2,     0 },
    { "Texture",        ParamSpec::Float, 1.0f,  0.49f },
    { "SC HPF Right",   ParamSpec::Int,   1,     0 },
    { "freqRight",      ParamSpec::Float, 1.0f,  0.49f },
    { "gainRight",      ParamSpec::Float, 1.0f,  0.49f },
    { "thresholdRight", ParamSpec::Float, 1.0f,  0.49f },
    { "releaseRight",   ParamSpec::Float, 1.0f,  0.49f },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* greenButton = "RND_MBC/button_green_2f.png";
constexpr const char* blackKnob = "RND_MBC/knob_black_90f.png";
constexpr const char* redKnob = "RND_MBC/knob_red_90f.png";
constexpr const char* whiteKnob = "RND_MBC/knob_white_90f.png";
constexpr const char* meterStrip = "RND_MBC/meter_bottom_9f.png";
constexpr const char* overlayImage = "RND_MBC/button_off.png";

// These ids are also positions in rndMbcParams, counted from 0: entry 6 is Transformer and entry 8
// is Silk. Inserting a parameter or control before them means changing both numbers.
constexpr int transformerControl = 6, silkControl = 8;   // rows are in control-id order
// Shared by the Silk row and the cover image, so moving the switch moves its cover too.
constexpr int overlayX = 492, overlayY = 75;

/** Ten green, ten yellow and two red lamps, bit i of the value lighting lamp i. */
std::vector<const char*> ladderLamps()
{
    // The order of insertion is the bit order: bits 0 to 9 are green, 10 to 19 yellow, 20 and 21
    // red. A magnitude of 1025 has bits 0 and 10 set, so it lights the first green and the first
    // yellow lamp.
    std::vector<const char*> images (10, "RND_MBC/led_green.png");
    images.insert (images.end(), 10, "RND_MBC/led_yellow.png");
    images.insert (images.end(), 2, "RND_MBC/led_red.png");
    return images;
}

const ModelTable& panelTable()
{
    // Built on the first call and then shared by every panel of this model, so it must hold
    // nothing that belongs to a single unit.
    static const ModelTable table = []
    {
        // The right channel's controls stack above the ladders and meters; the meters are laid
        // out each after its ladder.
        constexpr int afterMeters = 100;
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, greenButton, 90, 63),                                        // SC HPF Left
            ControlRow::knob (1, blackKnob, 90, 82, 122),                                       // freqLeft
            ControlRow::knob (2, redKnob, 90, 162, 123),                                        // gainLeft
            ControlRow::knob (3, blackKnob, 90, 246, 124),                                      // thresholdLeft
            ControlRow::knob (4, whiteKnob, 90, 332, 123),                                      // releaseLeft
            ControlRow::toggle (5, greenButton, 422, 27),                                       // Limiter
            ControlRow::toggle (6, "RND_MBC/button_yellow_2f.png", 422, 75),                    // Transformer
            ControlRow::toggle (7, "RND_MBC/button_red_2f.png", 492, 27),                       // Link
            ControlRow::threeWay (8, "RND_MBC/button_red_blue_3f.png", overlayX, overlayY),     // Silk
            ControlRow::knob (9, whiteKnob, 90, 486, 125),                                      // Texture
            ControlRow::toggle (10, greenButton, 578, 63).addAt (afterMeters),                  // SC HPF Right
            ControlRow::knob (11, blackKnob, 90, 570, 122).addAt (afterMeters + 1),             // freqRight
            ControlRow::knob (12, redKnob, 90, 650, 123).addAt (afterMeters + 2),               // gainRight
            ControlRow::knob (13, blackKnob, 90, 734, 124).addAt (afterMeters + 3),             // thresholdRight
            ControlRow::knob (14, whiteKnob, 90, 820, 123).addAt (afterMeters + 4),             // releaseRight
        };
        // Equals the number of control rows, ids 0 to 14, and has to grow with them.
        constexpr int firstMeter = 15;
        // Rows follow the header's meter enum, both ladders before both meters, while layoutAt
        // sets a different stacking order: the left meter takes 16 and the right ladder 17.
        m.meters = {
            MeterRow::array (0, ladderLamps(), false, true, 73, 26, 277, 15).encoded (MeterRow::magnitude),
            MeterRow::array (2, ladderLamps(), false, true, 560, 26, 277, 15).encoded (MeterRow::magnitude)
                .layoutAt (firstMeter + 2),
            MeterRow::strip (1, meterStrip, 9, 245, 47, MeterRow::highestBit).layoutAt (firstMeter + 1),
            MeterRow::strip (3, meterStrip, 9, 733, 47, MeterRow::highestBit),
        };
        return m;
    }();
    return table;
}
} // namespace

RND_MBC::RND_MBC (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable()),
      overlay (FilmStrip::loadInstalled (overlayImage))
{
    // No click has happened yet, so the handler is called by hand to give Silk its starting state.
    // The base has already built both controls by now.
    buttonClicked (getButton (transformerControl));
    getButton (transformerControl)->addListener (this);
}

RND_MBC::~RND_MBC()
{
    // The base is destroyed only after this body, so the button can still be reached here.
    getButton (transformerControl)->removeListener (this);
    EquipComp::detach();
}

bool RND_MBC::transformerOn() const
{
    // Read from the button each time instead of being cached, so the enabled state and the cover
    // follow one source.
    return getButton (transformerControl)->getToggleState();
}

void RND_MBC::buttonClicked (juce::Button* button)
{
    if (button == getButton (transformerControl))
    {
        // An unbound Silk switch (a unit without a parameter list) stays disabled.
        getControl (silkControl).setEnabled (transformerOn() && isBound (silkControl));
        // The cover is painted by the panel, not by either button, so the panel itself must redraw
        // for it to appear or vanish.
        repaint();
    }
    // Reached for every button, Transformer included, once Silk's state is settled.
    ModelPanel::buttonClicked (button);
}

// JUCE calls this after the child components are painted; drawn in paint(), the cover would lie
// beneath the switch.
void RND_MBC::paintOverChildren (juce::Graphics& g)
{
    // Depends on Transformer alone: an unbound Silk switch with Transformer on is disabled but
    // stays uncovered.
    if (! transformerOn() && overlay.isValid())
        g.drawImageAt (overlay, overlayX, overlayY);
}

//==============================================================================
const ModelDeclaration ModelDeclarations::RND_MBC {
    "RND_MBC",
    makeParamList ("RND_MBC", 1, rndMbcParams),
    nullptr,
    &makeModelPanel<::RND_MBC>,
    plate,
    &panelTable,
};
