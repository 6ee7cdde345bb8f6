// The stereo units with their own left/right pairs, and the units without links, on the units the
// stand-in serves from their fixture file: the pairs under a rack strip's title bar in the three
// link modes, controls in no pair, the equaliser's stacked knobs, the highest-bit, ladder and
// level meters and the controls that merely name a meter or a link, the three-state Silk
// switches, the two-position Trans knobs, and a contact sheet of the twelve panels at their
// defaults.
#include "helpers/PanelTestKit.h"
#include "helpers/UnitsServer.h"
#include "rack/SingleTitleComp.h"
#include "params/PanelParams.h"

#include <gtest/gtest.h>

#include <map>

using namespace tessivar::test;

namespace
{
// Each test hands this name to a UnitsServer of its own, so the parameter values one test leaves
// behind are not the ones another starts from.
constexpr const char* fixture = "stereo-pairs.txt";

/** A unit's factory-built panel under a single title bar on slot 0, as a rack strip holds it;
    the slot's Link is None when it is built. */
struct Strip
{
    // The initialisers run in the order the members are declared: the unit is looked up first,
    // makePanel then sets the link parameter and builds the panel, and only then does the bar take
    // that panel. Pumping at the end delivers the messages construction has posted, so a test does
    // not see them arrive during its first step.
    Strip (UnitsServer& s, const juce::String& key)
        : f (s.f), unit (s.unit (key)), panel (makePanel (s, unit)), bar (0, &s.f.session(), panel)
    {
        engine = dynamic_cast<ModelPanel*> (panel.get());
        bar.setBounds (0, 0, 1230, 351);
        bar.setVisible (true);
        pumpMessages();
    }

    // Static because it runs inside the constructor's initialiser list, before the bar exists. The
    // link parameter is written before the panel is created, so neither panel nor bar starts out
    // under a mode left by an earlier strip. setValueNotifyingHost takes a normalised value, hence
    // the conversion of the plain 1.
    static std::shared_ptr<EquipComp> makePanel (UnitsServer& s, const std::shared_ptr<Equip>& unit)
    {
        auto* link = s.f.store().getParameter (PanelParams::audioParamIds[0].link);
        link->setValueNotifyingHost (link->convertTo0to1 (1.0f));
        return std::shared_ptr<EquipComp> (TitleComp::createEquipComp (s.f.context(), unit));
    }

    // The synchronous notification runs the selector's handlers before setSelectedId returns, and
    // the pump then lets whatever they posted finish. Parameter values can be read right after
    // this call. Choosing the mode that is already selected notifies nobody.
    void choose (int mode)
    {
        bar.linkSelector.setSelectedId (mode, juce::sendNotificationSync);
        pumpMessages();
    }

    /** The member index of the control bound to a control id. */
    int member (int controlId) const
    {
        // Position in the table and control id are separate numbers: getSlider and getButton take
        // the position, the parameters take the id. An unknown id is recorded as a non-fatal
        // failure, and the returned 0 lets the test run on with the first control.
        const auto& rows = engine->getTable().controls;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].controlId == controlId)
                return (int) i;
        ADD_FAILURE() << "no control " << controlId;
        return 0;
    }

    /** Moves a control as a user would: a knob to a value, a switch to a state. */
    void set (int controlId, double value)
    {
        // Goes through the widget and not the parameter, because the links under test start from a
        // control being moved. A switch counts 0.5 and above as on. JUCE notifies only on a real
        // change, so setting the value a control already has triggers no link.
        const auto i = member (controlId);
        if (auto* slider = engine->getSlider (i))
            slider->setValue (value, juce::sendNotificationSync);
        else if (auto* button = engine->getButton (i))
            button->setToggleState (value >= 0.5, juce::sendNotificationSync);
        pumpMessages();
    }

    float value (int controlId) { return f.plainValue (unit->shortName, controlId); }

    // Entry n is the plain value of control id n, which lets a caller compare two snapshots and
    // address one control in them by its id.
    std::vector<float> values()
    {
        std::vector<float> all;
        for (int id = 0; id < (int) f.registry().getEquipParams (unit->shortName).size(); ++id)
            all.push_back (value (id));
        return all;
    }

    // The declaration order matters: the bar is built from the panel and the panel from the unit,
    // and destruction runs the other way, so the bar goes first. The engine pointer owns nothing;
    // it is the same object as the panel, or null when the panel is not a ModelPanel, so tests
    // check it before use.
    ProcessorServer& f;
    std::shared_ptr<Equip> unit;
    std::shared_ptr<EquipComp> panel;
    SingleTitleComp bar;
    ModelPanel* engine = nullptr;
};

constexpr int none = EquipComp::linkNone, absolute = EquipComp::linkAbsolute, relative = EquipComp::linkRelative;
// A JUCE combo box reserves id 0 for "nothing selected", so 0 cannot collide with a link mode.
constexpr int keep = 0;     // a step that leaves the link mode as it is
// Control ids start at 0, so the marker has to be negative.
constexpr int noMove = -1;  // a step that moves no control

// One move and what it must lead to. The mode is chosen before the control is moved, and only the
// ids listed in the expected map are checked, besides the moved control itself. An empty map
// therefore marks a step that just prepares values for a later one.
struct Step
{
    const char* what;
    int mode;         // chosen on the title bar first, or keep
    int control;      // moved next, or noMove
    double value;
    std::map<int, double> expected;   // control id -> value
};

// The steps of a unit build on each other: each starts from the values the previous one left, so
// reordering or removing one changes what the later ones must expect.
struct LinkCase
{
    const char* key;
    std::vector<Step> steps;
};

/** Lets the control keeper's 100-ms flush run on the message loop and reach the stand-in. */
void flush()
{
    // The pump has to outlast the 100 ms interval or the pending changes would still be held back
    // when the caller counts messages. The wait after it gives the sent messages time to arrive.
    pumpMessages (250);
    UnitsServer::settle (150);
}

/** The factory's panel of a unit record, placed on its plate. */
std::unique_ptr<RenderProbe> probeOf (UnitsServer& s, const char* model, const char* key, const std::vector<double>& values)
{
    // The record is made here, so the test decides the indicator values and how many there are,
    // while the key still ties the panel to that unit's parameters. Tests that need the served
    // record use the server's own probe function instead.
    auto unit = RenderProbe::makeUnit (900, model, key, values);
    return std::make_unique<RenderProbe> (s.f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (s.f.context(), unit)));
}
} // namespace

//==============================================================================
TEST (StereoPairPanelsTest, OwnPairsFollowTheTitleBarsLinkModes)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    // Relative keeps the difference present when it is chosen. For DANG_BAX_1, None leaves control
    // 2 at 0.40 and control 3 at 0.49, so moving 2 to 0.50 takes 3 to 0.59. Twins are not at one
    // fixed distance: in API_5500_1 controls 0 to 9 pair with 12 to 21, but 10 pairs with 11. Its
    // left controls are set under None, so that choosing Absolute alone, with no move, has to copy
    // all eleven.
    const LinkCase cases[] = {
        { "DANG_BAX_1",
          { { "Absolute: a low gain to its twin", absolute, 2, 0.7, { { 3, 0.7 }, { 4, 0.49 }, { 5, 0.49 } } },
            { "a high gain from the right", keep, 5, 0.3, { { 4, 0.3 }, { 2, 0.7 }, { 3, 0.7 } } },
            { "None: independent", none, 2, 0.40, { { 3, 0.7 } } },
            { "", keep, 3, 0.49, { { 2, 0.40 } } },
            { "Relative keeps 0.09", relative, 2, 0.50, { { 3, 0.59 } } } } },
        { "ETEC_DK_1",
          { { "Absolute: Level", absolute, 1, 7, { { 4, 7 } } },
            { "None: independent", none, 0, 1, { { 3, 0 } } },
            { "", keep, 3, 3, { { 0, 1 } } },
            { "Relative keeps 2", relative, 0, 2, { { 3, 4 } } } } },
        { "API_5500_1",
          { { "None: the left channel set", none, 0, 3, { { 12, 0 } } },
            { "", keep, 1, 8, {} }, { "", keep, 3, 2, {} }, { "", keep, 4, 1, {} }, { "", keep, 5, 6, {} },
            { "", keep, 6, 9, {} }, { "", keep, 8, 4, {} }, { "", keep, 9, 0, {} }, { "", keep, 10, 1, {} },
            { "", keep, 2, 1, {} }, { "", keep, 7, 1, { { 19, 0 }, { 13, 5 }, { 11, 2 } } },
            { "Absolute copies every left control to its twin",
              absolute, noMove, 0,
              { { 12, 3 }, { 13, 8 }, { 14, 1 }, { 15, 2 }, { 16, 1 }, { 17, 6 }, { 18, 9 }, { 19, 1 }, { 20, 4 }, { 21, 0 }, { 11, 1 } } },
            { "Range Right to 0", keep, 11, 0, { { 10, 0 } } },
            { "Lo Shelf Left off", keep, 2, 0, { { 14, 0 } } },
            { "Lo Shelf Right on", keep, 14, 1, { { 2, 1 } } },
            { "None: independent", none, 9, 7, { { 21, 0 } } } } },
        { "DA_COMP2_1",
          { { "Absolute: pressing Attack Right", absolute, 10, 1, { { 3, 1 } } },
            { "Comp Left", keep, 0, 0.7, { { 7, 0.7 } } },
            { "None: independent", none, 1, 0.2, { { 8, 0.25 } } },
            { "", keep, 8, 0.5, { { 1, 0.2 } } },
            { "Relative keeps 0.3", relative, 1, 0.4, { { 8, 0.7 } } },
            { "either way", keep, 8, 0.6, { { 1, 0.3 } } } } },
        { "DA_FET3_1",
          { { "Absolute: Ratio Left", absolute, 2, 4, { { 11, 4 } } },
            { "Meter Control Right", keep, 8, 0, { { 6, 0 } } },
            { "None: independent", none, 6, 2, { { 8, 0 } } } } },
        { "MA_VAMSTR_1",
          { { "Absolute: Output L", absolute, 4, 0.8, { { 10, 0.8 } } },
            { "Recovery R", keep, 12, 4, { { 2, 4 } } },
            { "Mid Side In", keep, 6, 0, { { 9, 0 } } },
            { "None: independent", none, 13, 0.2, { { 3, 0.5 } } },
            { "Relative keeps the thresholds' difference", relative, 3, 0.6, { { 13, 0.3 } } } } },
        { "INFRA_CON_1",
          { { "Absolute: Gain 2 Right", absolute, 10, 20, { { 8, 20 } } },
            { "Cut 1 Left", keep, 0, 1, { { 2, 1 } } },
            { "Trans Right", keep, 12, 1, { { 11, 1 } } },
            { "None: independent", none, 1, 3, { { 3, 11 } } } } },
        { "INFRA_TRANS_1",
          { { "Absolute: Trans Left to 1", absolute, 0, 1, { { 1, 1 } } },
            { "Trans Right to 0", keep, 1, 0, { { 0, 0 } } },
            { "Trans Right to 1", keep, 1, 1, { { 0, 1 } } },
            { "None: independent", none, 0, 0, { { 1, 1 } } } } },
        { "PYE_LIM_1",
          { { "None: the left knobs set", none, 0, 0.8, { { 5, 0.5 } } },
            { "", keep, 1, 4, {} }, { "", keep, 2, 15, {} }, { "", keep, 3, 3, { { 8, 1 } } },
            { "Absolute sets each right knob at once", absolute, noMove, 0, { { 5, 0.8 }, { 6, 4 }, { 7, 15 }, { 8, 3 } } },
            { "Threshold Right", keep, 7, 5, { { 2, 5 } } },
            { "Threshold Left", keep, 2, 12, { { 7, 12 } } } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        Strip strip (s, c.key);
        ASSERT_NE (strip.engine, nullptr);
        // The pairs belong to the panel itself. Nothing is offered for linking with a second unit,
        // so the results below cannot come from a link between two panels.
        EXPECT_TRUE (strip.panel->getLinkableSliders().empty());
        EXPECT_TRUE (strip.panel->getLinkableButtons().empty());
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.what);
            // The mode must come first: choosing Absolute already copies values, and Relative
            // takes its difference from the values at that moment.
            if (step.mode != keep)
                strip.choose (step.mode);
            if (step.control != noMove)
            {
                strip.set (step.control, step.value);
                // Checks that the move itself took effect, which is all a step with no
                // expectations proves. The tolerance covers the rounding of a float parameter
                // against the double in the table, such as 0.7.
                EXPECT_NEAR (strip.value (step.control), step.value, 1e-6);
            }
            for (const auto& [id, v] : step.expected)
                EXPECT_NEAR (strip.value (id), v, 1e-6) << "control id " << id;
        }
        // The next unit's strip uses the same slot, so the mode is put back before this one is
        // dropped.
        strip.choose (none);
    }
}

// Meter Select, Link, Dual Input, the Inserts and the other controls in no pair change only
// their own parameter in every link mode, and the ones named for a link leave the slot's link
// mode alone.
TEST (StereoPairPanelsTest, ControlsInNoPairMoveNothingElse)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    // The numbers are control ids. Those missing from a unit's list include its paired controls,
    // such as 2 to 5 of DANG_BAX_1, which do move one another.
    const std::pair<const char*, std::vector<int>> unpaired[] = {
        { "DANG_BAX_1", { 0, 1, 6, 7, 8 } }, { "ETEC_DK_1", { 6 } },        { "DA_COMP2_1", { 5, 6 } },
        { "DA_FET3_1", { 7 } },              { "MA_VAMSTR_1", { 7, 8 } },   { "INFRA_CON_1", { 4, 5, 6 } },
        { "PYE_LIM_1", { 4 } },
    };
    for (const auto& [key, ids] : unpaired)
    {
        SCOPED_TRACE (key);
        Strip strip (s, key);
        for (int mode : { absolute, relative, none })
        {
            SCOPED_TRACE (mode);
            strip.choose (mode);
            for (int id : ids)
            {
                SCOPED_TRACE (id);
                // Taken after the mode is chosen, since choosing one can itself change values and
                // would be blamed on the control.
                const auto before = strip.values();
                const auto* p = strip.f.param (key, id);
                // Picks the end of the range the control is not at, so each move is a real change.
                // A switch that starts at 0 goes to 1 under Absolute, back to 0 under Relative and
                // to 1 again under None.
                const auto target = strip.value (id) == p->getNormalisableRange().end ? p->getNormalisableRange().start
                                                                                      : p->getNormalisableRange().end;
                strip.set (id, target);
                auto after = strip.values();
                EXPECT_EQ (after[(size_t) id], target);
                // With the moved control's entry put back, one comparison of the two snapshots
                // covers the rest of the unit's parameters.
                after[(size_t) id] = before[(size_t) id];
                EXPECT_EQ (after, before);
                EXPECT_EQ (strip.panel->getLinkMode(), mode);
                EXPECT_EQ (strip.bar.linkSelector.getSelectedId(), mode);
            }
        }
    }
}

// Each frequency knob lies over its band's gain knob, within the gain knob's frame, and takes the
// drag there; outside it the gain knob takes it.
TEST (StereoPairPanelsTest, EqualiserFrequencyKnobTakesTheDragOverItsGainKnob)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (s.unit ("API_5500_1"));
    auto& panel = *probe.engine;
    panel.resized();
    // Frequency and gain positions in the control table, four bands for the left channel and then
    // the same four for the right, 12 further on.
    const std::pair<int, int> bands[] = { { 0, 1 }, { 3, 4 }, { 5, 6 }, { 8, 9 }, { 12, 13 }, { 15, 16 }, { 17, 18 }, { 20, 21 } };
    for (const auto& [freq, gain] : bands)
    {
        SCOPED_TRACE (freq);
        auto& f = panel.getControl (freq);
        auto& g = panel.getControl (gain);
        EXPECT_EQ (f.getPosition() - g.getPosition(), juce::Point<int> (23, 24));
        EXPECT_TRUE (g.getBounds().contains (f.getBounds()));
        EXPECT_EQ (panel.getComponentAt (f.getBounds().getCentre()), &f);
        // Two pixels in from the gain knob's corner is inside its frame but well short of the
        // frequency knob, which starts 23 px across and 24 px down.
        EXPECT_EQ (panel.getComponentAt (g.getPosition().translated (2, 2)), &g);
    }

    // The drag goes to whatever component the panel finds at that point, not straight to the
    // frequency knob, so a gain knob lying on top would take it and fail the checks below. A
    // negative distance turns the knob up.
    auto* target = panel.getComponentAt (panel.getControl (0).getBounds().getCentre());
    ASSERT_NE (target, nullptr);
    drag (*target, -120.0f);
    pumpMessages();
    EXPECT_GT (s.f.plainValue ("API_5500_1", 0), 0.0f) << "Lo Freq Left turned";
    EXPECT_EQ (s.f.plainValue ("API_5500_1", 1), 5.0f) << "Lo Gain Left untouched";
    probe.render ("api5500-frequency-dragged");
    EXPECT_EQ (probe.readControl (1), codeOf (panel.getTable().controls[1].image, 5));
}

//==============================================================================
// Highest-bit and 16-bit ladder meters, over their values and from construction on.
TEST (StereoPairPanelsTest, BitMetersShowTheirFramesFromConstructionOn)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    struct Case
    {
        const char* model;
        int numMeters;
        std::vector<std::pair<double, int>> valueToFrame;
    };
    // The frame is the number of the highest set bit, counted from 1, after the value is cut to an
    // integer: 5.9 becomes 5, bits 0 and 2, frame 3. Bits beyond the meter's range are ignored,
    // four for ETEC_DK and sixteen for RND_MBP: 16 shows 0, while 24 still has bit 3 and shows 4.
    // Minus one has every bit set and shows the top frame.
    const Case cases[] = {
        { "ETEC_DK", 2, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 3 }, { 7, 3 }, { 8, 4 }, { 15, 4 }, { 16, 0 }, { 24, 4 }, { 3.9, 2 }, { -1, 4 } } },
        { "RND_MBP", 4, { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 32768, 16 }, { 65535, 16 }, { 65536, 0 }, { 65537, 1 }, { 5.9, 3 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        const auto key = juce::String (c.model) + "_1";
        for (const auto& [v, frame] : c.valueToFrame)
        {
            SCOPED_TRACE (v);
            // Built while the unit reports the value: the frame shows before any refresh.
            auto probe = probeOf (s, c.model, key.toRawUTF8(), std::vector<double> ((size_t) c.numMeters, v));
            const auto& meters = probe->engine->getTable().meters;
            ASSERT_EQ ((int) meters.size(), c.numMeters);
            // The first pass reads the panel as built, the second after a refresh with the same
            // values, which must change nothing. State and rendered picture are both checked,
            // since a right state could still be drawn with the wrong frame.
            for (bool refreshed : { false, true })
            {
                if (refreshed)
                    probe->engine->updateIndicators();
                probe->render (v == 5.9 || v == 7 ? "bit-meters-" + key + "-" + juce::String (v) : juce::String());
                for (int m = 0; m < c.numMeters; ++m)
                {
                    EXPECT_EQ (probe->engine->getMeterState (m), frame) << "meter " << m;
                    EXPECT_EQ (probe->readMeter (m), codeOf (meters[(size_t) m].image, frame)) << "meter " << m;
                }
            }
        }
    }

    // A panel built while value 0 is 5 shows 3 at once on the left meter only.
    auto probe = probeOf (s, "ETEC_DK", "ETEC_DK_1", { 5 });
    // 5 has bits 0 and 2 set, hence frame 3; the second meter has no value to follow and stays at
    // 0.
    EXPECT_EQ (probe->engine->getMeterState (0), 3);
    EXPECT_EQ (probe->engine->getMeterState (1), 0);

    // A two-value RND_MBP drives meters 0 and 1 only.
    auto two = probeOf (s, "RND_MBP", "RND_MBP_2", { 1, 8 });
    two->engine->updateIndicators();
    EXPECT_EQ ((std::vector<int> { two->engine->getMeterState (0), two->engine->getMeterState (1),
                                   two->engine->getMeterState (2), two->engine->getMeterState (3) }),
               (std::vector<int> { 1, 4, 0, 0 }));
}

// Level meters from construction on; without values never refreshed; the controls that name a
// meter move none.
TEST (StereoPairPanelsTest, LevelMetersFollowOnlyTheirValues)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    struct Case
    {
        const char* model;
        std::vector<double> values;
        std::vector<int> frames;
    };
    // The frames run from 0 to 89 and fit the value times 89, rounded: 0.25 gives 22.25 and frame
    // 22, 0.5 gives 44.5 and frame 45. Values below 0 stay at 0 and values above 1 at 89. A meter
    // without a value of its own shows 0.
    const Case cases[] = {
        { "DA_COMP2", { 0.5, 2.0 }, { 45, 89 } }, { "DA_COMP2", { -0.3 }, { 0, 0 } }, { "DA_COMP2", {}, { 0, 0 } },
        { "DA_FET3", { 0.5, 2.0 }, { 45, 89 } },  { "DA_FET3", { 0.25 }, { 22, 0 } }, { "DA_FET3", {}, { 0, 0 } },
        { "MA_VAMSTR", { 0.5, 2.0 }, { 45, 89 } }, { "MA_VAMSTR", { -0.3 }, { 0, 0 } }, { "MA_VAMSTR", {}, { 0, 0 } },
        { "CH_KOMP", { 0.5, 2.0 }, { 45, 89 } },  { "CH_KOMP", { 1.0 }, { 89, 0 } },  { "CH_KOMP", {}, { 0, 0 } },
        { "PYE_LIM", { 0.5, 2.0 }, { 45, 89 } },  { "PYE_LIM", { -0.3 }, { 0, 0 } }, { "PYE_LIM", {}, { 0, 0 } },
        { "GT_GLORY", { 0.5 }, { 45 } },          { "GT_GLORY", { 1.7 }, { 89 } },    { "GT_GLORY", {}, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " " + ::testing::PrintToString (c.values));
        auto probe = probeOf (s, c.model, (juce::String (c.model) + "_1").toRawUTF8(), c.values);
        auto& panel = *probe->engine;
        const auto& meters = panel.getTable().meters;
        ASSERT_EQ (meters.size(), c.frames.size());
        // The refresh timer runs only for a unit that reports values. The direct updateIndicators
        // call below still covers a unit with none, whose meters must stay at 0.
        EXPECT_EQ (panel.isTimerRunning (EquipComp::indicatorTimerId), ! c.values.empty());
        for (bool refreshed : { false, true })
        {
            if (refreshed)
                panel.updateIndicators();
            probe->render (refreshed && c.values.size() == 2 ? juce::String ("level-") + c.model + "-half-and-over" : juce::String());
            for (size_t m = 0; m < meters.size(); ++m)
                EXPECT_EQ (probe->readMeter ((int) m), codeOf (meters[m].image, c.frames[m])) << "meter " << m;
        }
    }

    // Meter Select (through every position) and Meter Control move no meter.
    const std::pair<const char*, std::vector<std::pair<int, std::vector<double>>>> selectors[] = {
        { "DA_COMP2", { { 5, { 0, 1, 0 } } } },
        { "GT_GLORY", { { 10, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } } } },
        { "DA_FET3", { { 6, { 2, 0 } }, { 8, { 0, 2 } } } },
    };
    for (const auto& [model, moves] : selectors)
    {
        SCOPED_TRACE (model);
        // The two values differ enough to give different frames, so a selector that swapped or
        // redirected the meters would show.
        auto probe = probeOf (s, model, (juce::String (model) + "_1").toRawUTF8(), { 0.25, 0.75 });
        auto& panel = *probe->engine;
        const auto numMeters = (int) panel.getTable().meters.size();
        std::vector<int> shown;
        for (int m = 0; m < numMeters; ++m)
            shown.push_back (panel.getMeterState (m));
        for (const auto& [id, values] : moves)
        {
            const auto& params = panel.getUnitParams();
            for (double v : values)
            {
                // The parameter is set directly, so positions can be visited without knowing which
                // kind of widget the selector has. The refresh that follows matters: a selector
                // that changed which value a meter reads might only show its effect then.
                params[(size_t) id]->setValueNotifyingHost (params[(size_t) id]->convertTo0to1 ((float) v));
                pumpMessages();
                panel.updateIndicators();
                for (int m = 0; m < numMeters; ++m)
                    EXPECT_EQ (panel.getMeterState (m), shown[(size_t) m]) << "control " << id << " at " << v;
            }
        }
    }
}

//==============================================================================
TEST (StereoPairPanelsTest, SilkStepsThroughItsThreeStatesPerClick)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    for (const char* key : { "RND_MBP_1", "RND_MBP_2" })
    {
        SCOPED_TRACE (key);
        auto probe = s.probe (s.unit (key));
        for (int id : { 9, 22 })
        {
            SCOPED_TRACE (id);
            const auto& row = probe.engine->getTable().controls[(size_t) id];
            // Starting from 0, the clicks go through 1 and 2, wrap to 0, and the fourth shows that
            // stepping carries on after the wrap. The frame drawn has the same number as the
            // value.
            for (int expected : { 1, 2, 0, 1 })
            {
                click (probe.engine->getControl (id));
                pumpMessages();
                EXPECT_EQ (s.f.plainValue (key, id), (float) expected);
                probe.render();
                EXPECT_EQ (probe.readControl (id), codeOf (row.image, expected));
            }
        }
    }
}

TEST (StereoPairPanelsTest, TransKnobDraggedToItsSecondPositionSendsOne)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("INFRA_TRANS_1");
    auto probe = s.probe (unit);
    // Without this the start-up values could arrive after the count is taken and be mistaken for
    // the drag's message.
    flush();   // the values a new panel announces
    const auto before = probe.received (unit->id).size();
    drag (probe.engine->getControl (0), -150.0f);
    flush();
    EXPECT_EQ (s.f.plainValue ("INFRA_TRANS_1", 0), 1.0f);
    // No title bar and no link mode are involved here, so the right knob keeps its value.
    EXPECT_EQ (s.f.plainValue ("INFRA_TRANS_1", 1), 0.0f);
    probe.render ("infra-trans-left-dragged");
    EXPECT_EQ (probe.readControl (0), codeOf (probe.engine->getTable().controls[0].image, 1));
    const auto sent = probe.received (unit->id);
    // The whole drag must reach the server as one message. Being an assertion, it also stops the
    // test before the last entry of an unexpected list is read.
    ASSERT_EQ (sent.size(), before + 1);
    EXPECT_EQ (ProcessorServer::field (sent.back(), "ctrl_id"), 0.0);
    EXPECT_EQ (ProcessorServer::field (sent.back(), "value"), 1.0);
}

//==============================================================================
// The twelve panels at their defaults, side by side for a person to look at; each shows its
// plate, offers nothing to a dual-mono pair and, but the unit without a parameter list, binds
// every control.
TEST (StereoPairPanelsTest, ContactSheetOfTheTwelvePanelsAtTheirDefaults)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    const char* keys[] = { "GT_GLORY_1", "ETEC_DK_1",   "API_5500_1",    "DA_COMP2_1", "DA_FET3_1", "MA_VAMSTR_1",
                           "INFRA_CON_1", "INFRA_TRANS_1", "DANG_BAX_1", "CH_KOMP_1",  "PYE_LIM_1", "RND_MBP_1" };
    constexpr int cellW = 1000, cellH = 320, columns = 2;
    // Two columns of six rows make room for exactly twelve cells, so a longer key list needs more
    // rows here and a higher loop limit.
    juce::Image sheet (juce::Image::ARGB, cellW * columns, cellH * 6, true);
    sheet.clear (sheet.getBounds(), juce::Colour (0xff1b1c20));
    for (int k = 0; k < 12; ++k)
    {
        SCOPED_TRACE (keys[k]);
        auto unit = s.unit (keys[k]);
        ASSERT_NE (unit, nullptr);
        auto probe = s.probe (unit);
        const auto& image = probe.render();
        EXPECT_TRUE (probe.readBackground().has_value());
        EXPECT_TRUE (probe.panel->getLinkableSliders().empty() && probe.panel->getLinkableButtons().empty())
            << "nothing offered to a dual-mono pair";
        // One comparison checks both directions: the controls of CH_KOMP_1, which has no
        // parameters to bind, must be disabled, and those of the other units enabled.
        for (int i = 0; i < (int) probe.engine->getTable().controls.size(); ++i)
            EXPECT_EQ (probe.engine->getControl (i).isEnabled(), juce::String (keys[k]) != "CH_KOMP_1");
        // Cells fill row by row: panel 5 lands in column 1 of row 2, at x 1000 and y 640.
        const auto x = (k % columns) * cellW, y = (k / columns) * cellH;
        juce::Graphics g (sheet);
        g.setColour (juce::Colours::white);
        g.drawText (keys[k], x + 6, y + 2, cellW - 12, 20, juce::Justification::left);
        // Drawn at its own size below the name, with 994 by 296 px left in the cell; anything
        // larger runs into the neighbouring cells.
        g.drawImageAt (image, x + 6, y + 24);
    }
    saveRender (sheet, "stereo-pairs-contact-sheet");
}
