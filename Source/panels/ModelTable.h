#pragma once

#include "panels/meters/FillBitMapIndicator.h"
#include "panels/meters/FillLEDIndicator.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

/** What a model panel is made of, as plain data: its controls, meters and lamps, link pairs,
    linkable lists and lamp rules. A model fills one ModelTable beside its class and hands it to
    ModelPanel, which builds, lays out, refreshes, links and destroys the panel from it; the
    model's class holds code only for what no row can say.

    Controls bind by control id (the position in the unit's parameter list): names, kinds,
    ranges and defaults stay in the model's parameter table. Elements are referred to by their
    member index: controls first, in table order, then meters, then steppers, in table order.

    @code
    const ModelTable table {
        { ControlRow::knob (0, "EL_DIST/dist_knob_90f.png", 90, 120, 40),
          ControlRow::toggle (3, "EL_DIST/switch.png", 200, 44).radio (1) },
        { MeterRow::indicator (0, "EL_DIST/vu_90f.png", 90, 300, 20, MeterRow::level) },
    };
    @endcode

    Rows are constant data that live for the program's lifetime (a model's static table); the
    records a fill lamp or bitmap row points to must live as long. [any] */
struct ControlRow
{
    enum Kind
    {
        sliderContinuous,
        sliderDiscrete,
        switchDiscrete,
        switchCustom,
    };

    static constexpr int none = -1;

    int controlId = none;       ///< the parameter bound; none builds the control unbound
    Kind kind = sliderContinuous;
    const char* image = "";     ///< relative to the equipment image folder, "MODEL/file.png"
    int frames = 1;             ///< of the strip; switchCustom ignores it (two halves)
    int x = 0, y = 0;           ///< top left on the background
    int width = 0, height = 0;  ///< 0 x 0: the size of one frame (half) of the image
    int radioGroup = 0;         ///< nonzero joins the framework's radio group of that id
    bool added = true;          ///< false: built and bound but never shown
    bool clickable = true;      ///< false: takes no mouse clicks
    int addRank = none;         ///< stacking order among the panel's children; none: member order
                                ///< (a ranked member goes before an unranked one of the same rank)
    int layoutRank = none;      ///< order of placement in resized(); none: member order

    static ControlRow make (Kind k, int id, const char* img, int n, int px, int py)
    {
        ControlRow r;
        r.kind = k;
        r.controlId = id;
        r.image = img;
        r.frames = n;
        r.x = px;
        r.y = py;
        return r;
    }
    static ControlRow knob (int id, const char* img, int n, int px, int py) { return make (sliderContinuous, id, img, n, px, py); }
    static ControlRow stepped (int id, const char* img, int n, int px, int py) { return make (sliderDiscrete, id, img, n, px, py); }
    static ControlRow threeWay (int id, const char* img, int px, int py) { return make (switchDiscrete, id, img, 3, px, py); }
    static ControlRow toggle (int id, const char* img, int px, int py) { return make (switchCustom, id, img, 2, px, py); }

    ControlRow size (int w, int h) const { auto r = *this; r.width = w; r.height = h; return r; }
    ControlRow radio (int group) const { auto r = *this; r.radioGroup = group; return r; }
    ControlRow notAdded() const { auto r = *this; r.added = false; return r; }
    ControlRow noClicks() const { auto r = *this; r.clickable = false; return r; }
    ControlRow addAt (int rank) const { auto r = *this; r.addRank = rank; return r; }
    ControlRow layoutAt (int rank) const { auto r = *this; r.layoutRank = rank; return r; }
};

struct MeterRow
{
    enum Kind
    {
        indicator,      ///< Indicator: a film strip
        led,            ///< LED: a two-state image
        ledArray,       ///< LEDArray: one two-state image per LED
        fillLed,        ///< FillLEDIndicator: needs fillInfo
        fillBitMap,     ///< FillBitMapIndicator: needs bitmapInfo
    };

    /** How the indicator value becomes the element's state (MeterMath). */
    enum Encoding
    {
        noEncoding,     ///< set only by lamp rules or the model
        level,          ///< frames of a level meter
        ladder,         ///< LED ladder of `bits` bits; an LED is a ladder of 1 bit
        highestBit,     ///< frame of the highest set bit
        bitmask,        ///< the low 32 bits as a mask (fillBitMap, ledArray)
        brightness,     ///< the opacity of a fill lamp
        magnitude,      ///< ledArray: the bits of the magnitude of the value taken as a 32-bit integer
    };

    static constexpr int none = -1;

    Kind kind = indicator;
    int indicatorIndex = 0;     ///< the entry of the unit's indicator values it reads
    const char* image = "";     ///< indicator, led: relative to the equipment image folder
    int frames = 1;             ///< indicator: of the strip
    int x = 0, y = 0;
    int width = 0, height = 0;  ///< 0 x 0: one frame (half) of the image, or the fill record's size
    Encoding encoding = noEncoding;
    int bits = 1;               ///< ladder: the number of bits that count
    int followsControl = none;  ///< indicator: the control id of a parameter it follows by itself
    bool setAtConstruction = false; ///< the first state is set from the values when built
    bool repaintAlways = false; ///< repaint on every refresh, not only when the state changes
    bool mirrored = false;      ///< drawn upside down
    float litOpacity = 0.0f;    ///< led: above 0, lit from construction at this opacity for the
                                ///< panel's whole life, taking no value
    int startState = none;      ///< a state shown from construction until a value or rule sets
                                ///< another (a frame, an LED's 1, a mask, an opacity); none: 0
    int addRank = none, layoutRank = none;

    const fillLedInfo* fillInfo = nullptr;   ///< fillLed
    const ledIndInfo* bitmapInfo = nullptr;  ///< fillBitMap
    std::vector<const char*> ledImages;      ///< ledArray: one image per LED
    bool vertical = false;                   ///< ledArray
    bool reversed = false;                   ///< ledArray: LED i shows bit i

    static MeterRow strip (int index, const char* img, int n, int px, int py, Encoding e)
    {
        MeterRow r;
        r.kind = indicator;
        r.indicatorIndex = index;
        r.image = img;
        r.frames = n;
        r.x = px;
        r.y = py;
        r.encoding = e;
        return r;
    }
    static MeterRow lamp (int index, const char* img, int px, int py, Encoding e)
    {
        auto r = strip (index, img, 2, px, py, e);
        r.kind = led;
        return r;
    }
    static MeterRow fill (int index, const fillLedInfo& info, int px, int py)
    {
        auto r = strip (index, "", 1, px, py, brightness);
        r.kind = fillLed;
        r.fillInfo = &info;
        r.repaintAlways = true;
        return r;
    }
    static MeterRow bitmap (int index, const ledIndInfo& info, int px, int py, int w, int h)
    {
        auto r = strip (index, "", 1, px, py, bitmask);
        r.kind = fillBitMap;
        r.bitmapInfo = &info;
        r.width = w;
        r.height = h;
        return r;
    }
    static MeterRow array (int index, std::vector<const char*> images, bool isVertical, bool isReversed,
                           int px, int py, int w, int h)
    {
        auto r = strip (index, "", 1, px, py, bitmask);
        r.kind = ledArray;
        r.ledImages = std::move (images);
        r.vertical = isVertical;
        r.reversed = isReversed;
        r.width = w;
        r.height = h;
        return r;
    }

    MeterRow ladderOf (int n) const { auto r = *this; r.bits = n; return r; }
    MeterRow following (int controlId) const { auto r = *this; r.followsControl = controlId; return r; }
    MeterRow setFirst() const { auto r = *this; r.setAtConstruction = true; return r; }
    MeterRow startingAt (int state) const { auto r = *this; r.startState = state; return r; }
    MeterRow encoded (Encoding e) const { auto r = *this; r.encoding = e; return r; }
    MeterRow everyRefresh() const { auto r = *this; r.repaintAlways = true; return r; }
    MeterRow upsideDown() const { auto r = *this; r.mirrored = true; return r; }
    MeterRow alwaysLit (float opacity) const { auto r = *this; r.litOpacity = opacity; r.encoding = noEncoding; return r; }
    MeterRow size (int w, int h) const { auto r = *this; r.width = w; r.height = h; return r; }
    MeterRow addAt (int rank) const { auto r = *this; r.addRank = rank; return r; }
    MeterRow layoutAt (int rank) const { auto r = *this; r.layoutRank = rank; return r; }
};

/** A lamp that follows a control: when the source changes, the target meter (a member index
    among the meters) shows a new state. Every rule also shows its source's state from the end of
    construction on (switch and slider rules after the controls took their parameters' values). The value is the control's value in its parameter's own
    range (a switch: 1 on, 0 off). With `whenValue` set, an LED lights (an indicator shows frame
    1) while the value rounds to it, else it is dark (frame 0); with `whenAnyOf` set, while the
    value rounds to one of the numbers whose bits it holds; without either, an LED lights for
    values of 0.5 and up and an indicator shows the frame the value indexes.

    A parameter rule may read a second parameter too (`alsoControl`): the lamp is dark unless
    that parameter's value rounds to `alsoWhen`, and a change of either parameter applies the
    rule with the latest values of both, however the changes fall between message-loop turns.

    @code
    // lit while Mode (id 0) is 0, 2 or 3 and Enable (id 1) is on
    LampRule { LampRule::parameterValue, 0, lampA, LampRule::any, LampRule::anyOf ({ 0, 2, 3 }), 1, 1 }
    @endcode */
struct LampRule
{
    enum Source
    {
        switchState,    ///< a switch's click, applied from buttonClicked
        sliderValue,    ///< a slider's value, applied from sliderValueChanged
        parameterValue, ///< a parameter changed on any thread, applied on the message thread
    };

    static constexpr int any = -1;

    static constexpr int none = -1;

    Source source = switchState;
    int control = 0;     ///< switchState, sliderValue: member index; parameterValue: control id
    int meter = 0;       ///< index among the table's meters
    int whenValue = any;
    std::uint32_t whenAnyOf = 0;  ///< nonzero: lit while the value rounds to one of these bit numbers
    int alsoControl = none;       ///< parameterValue: a second parameter's control id, or none
    int alsoWhen = 1;             ///< the value the second parameter must round to for the lamp to light

    /** The bit set of `whenAnyOf` for values 0 to 31. */
    static constexpr std::uint32_t anyOf (std::initializer_list<int> values)
    {
        std::uint32_t bits = 0;
        for (int v : values)
            bits |= (v >= 0 && v < 32) ? (1u << v) : 0u;
        return bits;
    }
};

/** Two controls, by control id, that the panel's own link pairs couple (offset 0). */
struct ControlPair
{
    int first = 0;
    int second = 0;
};

/** A text button that opens a web page: the URL opener is asked for its link name (never an
    address) on the message thread, and the click moves nothing else. It is added last, above
    every other child, and stays enabled on a panel whose controls are unbound. An empty text
    means the panel has none. */
struct LinkButtonRow
{
    const char* text = "";
    const char* linkName = "";      ///< a link name of the URL opener (UiTexts)
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t buttonColour = 0; ///< ARGB, as written; the look-and-feel's without it
    std::uint32_t textColour = 0;   ///< ARGB of the off state's text, as written
    bool hasButtonColour = false, hasTextColour = false;
    const char* tooltip = "";

    static LinkButtonRow make (const char* label, const char* link, int px, int py, int w, int h)
    {
        LinkButtonRow r;
        r.text = label;
        r.linkName = link;
        r.x = px;
        r.y = py;
        r.width = w;
        r.height = h;
        return r;
    }
    LinkButtonRow colour (std::uint32_t argb) const { auto r = *this; r.buttonColour = argb; r.hasButtonColour = true; return r; }
    LinkButtonRow textIn (std::uint32_t argb) const { auto r = *this; r.textColour = argb; r.hasTextColour = true; return r; }
    LinkButtonRow tip (const char* text) const { auto r = *this; r.tooltip = text; return r; }
    bool exists() const { return text != nullptr && *text != 0; }
};

/** A push button that steps a stepped control of the table (its target, by control id): a
    two-state image, the top half shown normally and under the mouse, the bottom half while held
    down, the whole rectangle taking clicks; no toggle, bound to no parameter. A click sets the
    target to 0 when it stands at or past its strip's last frame (a parameter may reach one value
    more than the strip shows), else to value + 1, with notification, so that the parameter
    follows and the change is sent like any other; then the click goes on to the panel's
    buttonClicked. A stepper whose target is not bound is disabled.

    Steppers are members after the meters; addAt places one among the other children (at an
    equal rank it goes before the member whose own index that is). */
struct StepperRow
{
    static constexpr int none = -1;

    const char* name = "";      ///< the button's component name
    const char* image = "";     ///< two-state image, relative to the equipment image folder
    int target = 0;             ///< control id of the stepped control
    int x = 0, y = 0;
    bool placedWhenBuilt = false; ///< bounds set at construction; resized() leaves them
    int addRank = none;

    static StepperRow make (const char* buttonName, const char* img, int targetId, int px, int py)
    {
        StepperRow r;
        r.name = buttonName;
        r.image = img;
        r.target = targetId;
        r.x = px;
        r.y = py;
        return r;
    }
    StepperRow placedAtOnce() const { auto r = *this; r.placedWhenBuilt = true; return r; }
    StepperRow addAt (int rank) const { auto r = *this; r.addRank = rank; return r; }
};

struct ModelTable
{
    std::vector<ControlRow> controls;
    std::vector<MeterRow> meters;
    std::vector<ControlPair> sliderPairs;
    std::vector<ControlPair> buttonPairs;
    std::vector<int> linkableSliders;   ///< control ids, in pairing order
    std::vector<int> linkableButtons;   ///< control ids, in pairing order
    std::vector<LampRule> lampRules;
    LinkButtonRow linkButton {};
    std::vector<StepperRow> steppers {};
};
