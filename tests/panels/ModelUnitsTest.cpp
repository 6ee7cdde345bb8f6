// The model panels as the factory builds them for the units a stand-in server offers: each unit
// of each fixture file is probed for the invariants every model keeps (each control's frame at
// its parameter's minimum, default and maximum; a move changes and sends only its own parameter
// (a radio switch also its group's, a push button only the control it steps), in every link
// mode when the panel couples none of its controls; each meter's state over an indicator sweep,
// read from the render; the plate holds every child and no two overlap but a lamp over its LED;
// a unit without a parameter list binds, sends and reads nothing), then the models' own edge
// cases.
#include "equipment/reverb/BRIC_M7.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "helpers/UnitsServer.h"
#include "panels/controls/SliderCustom.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/frames/MeterMath.h"
#include "panels/meters/FillBitMapIndicator.h"
#include "panels/meters/LEDArray.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>

using namespace tessivar::test;

namespace
{
/** The frame a control row shows for its parameter at value v (in the parameter's range). */
int expectedFrame (const ControlRow& row, const juce::RangedAudioParameter& p, double v)
{
    const auto& range = p.getNormalisableRange();
    switch (row.kind)
    {
        case ControlRow::sliderContinuous:
            return (int) std::lround ((v - range.start) / (range.end - range.start) * (row.frames - 1));
        case ControlRow::switchCustom:
            return v >= 0.5 ? 1 : 0;
        case ControlRow::sliderDiscrete:
        case ControlRow::switchDiscrete:
            return juce::jlimit (0, row.frames - 1, (int) v);
    }
    return -1;
}

/** The state a meter row shows for an indicator value, by its encoding; -1 for a row that no
    indicator value moves. */
int expectedMeterState (const MeterRow& row, double v)
{
    const auto frames = row.kind == MeterRow::indicator ? row.frames : 2;
    switch (row.encoding)
    {
        case MeterRow::level:      return MeterMath::levelFrame (v, frames);
        case MeterRow::ladder:     return MeterMath::ladderFrame (v, row.bits, frames);
        case MeterRow::highestBit: return MeterMath::highestBitFrame (v, frames);
        case MeterRow::bitmask:    return (int) MeterMath::bitmask (v);
        case MeterRow::brightness: return MeterMath::lampBrightness (v);
        case MeterRow::magnitude:  return (int) MeterMath::magnitudeMask (v);
        case MeterRow::noEncoding: return -1;
    }
    return -1;
}

void moveControl (ModelPanel& panel, int i)
{
    if (auto* slider = panel.getSlider (i))
        slider->setValue (slider->getValue() == slider->getMaximum() ? slider->getMinimum() : slider->getMaximum(),
                          juce::sendNotificationSync);
    else if (auto* button = panel.getButton (i))
        button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
}

std::vector<float> allParameterValues (ProcessorServer& f)
{
    std::vector<float> values;
    for (auto* p : f.processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

/** The invariants of one unit's panel. */
void probeUnit (UnitsServer& s, const std::shared_ptr<Equip>& unit, bool stacks)
{
    auto& f = s.f;
    const auto key = unit->shortName;
    const auto equipId = unit->id;
    auto probe = s.probe (unit);
    ASSERT_NE (probe.engine, nullptr);
    auto& panel = *probe.engine;
    const auto& table = panel.getTable();
    const auto& params = f.registry().getEquipParams (key);
    EXPECT_EQ (&panel.getUnitParams(), &params);

    // Bound by position to the unit's own list; nothing bound beyond it, and an unbound control
    // disabled (a model may disable a bound one while another switch is off: every bound
    // control is checked enabled at the parameters' maxima below).
    for (size_t i = 0; i < table.controls.size(); ++i)
    {
        SCOPED_TRACE ("control row " + std::to_string (i));
        const auto id = table.controls[i].controlId;
        const bool bound = id >= 0 && id < (int) params.size();
        auto& control = panel.getControl ((int) i);
        EXPECT_EQ (panel.isBound ((int) i), bound);
        if (! bound)
        {
            EXPECT_FALSE (control.isEnabled());
        }
        else
        {
            const auto boundId = panel.getSlider ((int) i) != nullptr ? dynamic_cast<SliderCustom&> (control).getParamID()
                                                                      : dynamic_cast<SwitchCustom&> (control).getParamID();
            EXPECT_EQ (boundId, params[(size_t) id]->paramID);
        }
    }

    // The plate holds every child, and no two children overlap but a lamp over its LED and,
    // on a model that stacks knobs, a control lying wholly within one drawn below it.
    const auto plate = panel.getBackground().getBounds();
    const auto numControls = (int) table.controls.size();
    const auto numMeters = (int) table.meters.size();
    auto kindOf = [&] (int m) { return m < numControls || m >= numControls + numMeters ? -1 : (int) table.meters[(size_t) (m - numControls)].kind; };
    auto stackedOver = [&] (int a, int b)
    {
        if (! stacks || a >= numControls || b >= numControls)
            return false;
        auto& ca = panel.getMember (a);
        auto& cb = panel.getMember (b);
        const bool bAbove = panel.getIndexOfChildComponent (&cb) > panel.getIndexOfChildComponent (&ca);
        return bAbove ? ca.getBounds().contains (cb.getBounds()) : cb.getBounds().contains (ca.getBounds());
    };
    for (int a = 0; a < panel.getNumMembers(); ++a)
    {
        if (a < numControls && ! table.controls[(size_t) a].added)
            continue;
        const auto bounds = panel.getMember (a).getBounds();
        EXPECT_TRUE (plate.contains (bounds)) << "member " << a;
        for (int b = a + 1; b < panel.getNumMembers(); ++b)
        {
            const bool lampOverLed = (kindOf (a) == MeterRow::fillLed && kindOf (b) == MeterRow::led)
                                     || (kindOf (a) == MeterRow::led && kindOf (b) == MeterRow::fillLed);
            if (! lampOverLed && ! stackedOver (a, b) && (b >= numControls || table.controls[(size_t) b].added))
            {
                EXPECT_FALSE (bounds.intersects (panel.getMember (b).getBounds())) << "members " << a << " and " << b;
            }
        }
    }

    // Every control's frame at its parameter's minimum, default and maximum.
    for (const char* step : { "minimum", "default", "maximum" })
    {
        SCOPED_TRACE (step);
        for (auto* p : params)
        {
            const auto& range = p->getNormalisableRange();
            const auto v = juce::String (step) == "minimum" ? range.start
                         : juce::String (step) == "maximum" ? range.end
                                                            : p->convertFrom0to1 (p->getDefaultValue());
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }
        pumpMessages();
        probe.render ("unit-" + key + "-" + step);
        EXPECT_TRUE (probe.readBackground().has_value()) << "a child covers the plate's centre";
        for (size_t i = 0; i < table.controls.size(); ++i)
        {
            const auto& row = table.controls[i];
            if (! row.added || row.controlId < 0 || row.controlId >= (int) params.size())
                continue;
            SCOPED_TRACE ("control id " + std::to_string (row.controlId));
            if (juce::String (step) == "maximum")
            {
                EXPECT_TRUE (panel.getControl ((int) i).isEnabled());
            }
            const auto* p = params[(size_t) row.controlId];
            EXPECT_EQ (probe.readControl ((int) i),
                       codeOf (row.image, expectedFrame (row, *p, p->convertFrom0to1 (p->getValue()))));
        }
    }

    // A move changes only its own parameter, among all of the instance's, and the stand-in
    // receives only the moved controls, with this unit's equipment id.
    UnitsServer::settle();
    const auto before = s.allControlRecords();
    const auto ownBefore = probe.received (equipId).size();
    std::set<int> moved;
    const bool couplesNothing = table.sliderPairs.empty() && table.buttonPairs.empty();
    const auto modes = couplesNothing ? std::vector<int> { EquipComp::linkNone, EquipComp::linkAbsolute, EquipComp::linkRelative }
                                      : std::vector<int> { EquipComp::linkNone };
    auto radioGroupOf = [&] (const juce::AudioProcessorParameter* p)
    {
        for (const auto& row : table.controls)
            if (row.controlId >= 0 && row.controlId < (int) params.size() && params[(size_t) row.controlId] == p)
                return row.radioGroup;
        return 0;
    };
    for (int mode : modes)
    {
        SCOPED_TRACE ("link mode " + std::to_string (mode));
        panel.setLink (mode);
        // Each control row, then each push button, which moves the control it steps.
        for (size_t i = 0; i < table.controls.size() + table.steppers.size(); ++i)
        {
            const bool isStepper = i >= table.controls.size();
            const auto stepper = i - table.controls.size();
            const auto id = isStepper ? table.steppers[stepper].target : table.controls[i].controlId;
            const auto group = isStepper ? 0 : table.controls[i].radioGroup;
            SCOPED_TRACE ((isStepper ? "clicking push button " + std::to_string (stepper) : "moving control row " + std::to_string (i)));
            const auto values = allParameterValues (f);
            if (isStepper)
                panel.getStepper ((int) stepper).triggerClick();
            else
                moveControl (panel, (int) i);
            pumpMessages (5);
            const auto after = allParameterValues (f);
            const auto* own = id >= 0 && id < (int) params.size() ? params[(size_t) id] : nullptr;
            bool ownMoved = false;
            for (size_t k = 0; k < values.size(); ++k)
            {
                if (after[k] == values[k])
                    continue;
                const auto* p = f.processor.getParameters()[(int) k];
                if (own != nullptr && p == own)
                {
                    ownMoved = true;
                    moved.insert (id);
                }
                else if (own != nullptr && group != 0 && radioGroupOf (p) == group)
                {
                    // a switch of its radio group, turned off
                    moved.insert ((int) (std::find (params.begin(), params.end(), p) - params.begin()));
                }
                else
                {
                    ADD_FAILURE() << p->getName (64) << " moved from " << values[k] << " to " << after[k];
                }
            }
            EXPECT_TRUE (own == nullptr || ownMoved) << "its own parameter did not move";
        }
    }
    panel.setLink (EquipComp::linkNone);
    // Waits (running the message loop, where the control keeper flushes while a panel is open)
    // until every moved control's latest value has reached the stand-in; a slow run takes longer.
    auto sentIds = [&]
    {
        std::set<int> ids;
        const auto lines = probe.received (equipId);
        for (size_t k = ownBefore; k < lines.size(); ++k)
            ids.insert ((int) ProcessorServer::field (lines[k], "ctrl_id"));
        return ids;
    };
    auto latestArrived = [&]
    {
        if (sentIds() != moved)
            return false;
        for (int id : moved)
        {
            const auto lines = probe.received (equipId, id);
            if (lines.empty() || (float) ProcessorServer::field (lines.back(), "value") != f.plainValue (key, id))
                return false;
        }
        return true;
    };
    pumpUntil (latestArrived, 20000);
    UnitsServer::settle();
    const auto own = probe.received (equipId);
    EXPECT_EQ (s.allControlRecords() - before, own.size() - ownBefore) << "sent for another unit";
    EXPECT_EQ (sentIds(), moved);
    for (int id : moved)
    {
        const auto lines = probe.received (equipId, id);
        ASSERT_FALSE (lines.empty());
        EXPECT_FLOAT_EQ ((float) ProcessorServer::field (lines.back(), "value"), f.plainValue (key, id));
    }

    // The reverb panel's own LCD knobs and menu buttons: each knob moves only its own parameter
    // and sends no control of its own; all of them lie on the plate without overlapping.
    if (auto* reverb = dynamic_cast<BRIC_M7*> (&panel))
    {
        const auto controlsBefore = s.allControlRecords();
        for (int c = 1; c <= BRIC_M7::numKnobs; ++c)
        {
            SCOPED_TRACE ("LCD knob of control " + std::to_string (c));
            auto* knob = reverb->getKnob (c);
            if (params.empty())
            {
                EXPECT_EQ (knob, nullptr);
                continue;
            }
            ASSERT_NE (knob, nullptr);
            const auto values = allParameterValues (f);
            knob->setValue (knob->getValue() == knob->getMaximum() ? knob->getMinimum() : knob->getMaximum(),
                            juce::sendNotificationSync);
            const auto after = allParameterValues (f);
            for (size_t k = 0; k < values.size(); ++k)
            {
                if (f.processor.getParameters()[(int) k] == params[(size_t) c])
                    EXPECT_NE (after[k], values[k]);
                else
                    EXPECT_EQ (after[k], values[k]) << f.processor.getParameters()[(int) k]->getName (64);
            }
        }
        UnitsServer::settle();
        EXPECT_EQ (s.allControlRecords(), controlsBefore);

        const auto children = panel.getChildren();
        for (int a = 0; a < children.size(); ++a)
        {
            EXPECT_TRUE (plate.contains (children[a]->getBounds())) << "child " << a;
            for (int b = a + 1; b < children.size(); ++b)
                EXPECT_FALSE (children[a]->getBounds().intersects (children[b]->getBounds())) << "children " << a << " and " << b;
        }
    }

    // Each meter over an indicator sweep, inside its strip; a unit with fewer indicator values
    // than a meter reads reads 0 there. Bit rows are read pixel by pixel from the render, where
    // a clear LED shows what lies under it with every value at 0.
    for (int i = 0; i < unit->getNumIndicators(); ++i)
        unit->setIndicator (i, 0.0);
    panel.updateIndicators();
    const auto dark = probe.render();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    for (double v : { 0.0, 0.5, 1.0, 3.0, 5.0, 32767.0, 65535.0, -1.0, nan, 1e30 })
    {
        SCOPED_TRACE ("indicator value " + std::to_string (v));
        for (int i = 0; i < unit->getNumIndicators(); ++i)
            unit->setIndicator (i, v);
        panel.updateIndicators();
        probe.render (std::isnan (v) ? "unit-" + key + "-indicators-nan"
                      : v == 5.0     ? "unit-" + key + "-indicators-5" : juce::String());
        for (size_t m = 0; m < table.meters.size(); ++m)
        {
            const auto& row = table.meters[m];
            auto& meter = panel.getMeter ((int) m);
            SCOPED_TRACE ("meter row " + std::to_string (m));
            if (row.kind == MeterRow::led && row.litOpacity > 0.0f)
            {
                EXPECT_EQ (panel.getMeterState ((int) m), 1);
                EXPECT_FLOAT_EQ (meter.getAlpha(), row.litOpacity);
            }
            const auto read = row.indicatorIndex < unit->getNumIndicators() ? v : 0.0;
            const auto state = expectedMeterState (row, read);
            if (state < 0 && row.encoding != MeterRow::bitmask)
                continue;
            EXPECT_EQ (panel.getMeterState ((int) m), state);
            if (row.kind == MeterRow::indicator || row.kind == MeterRow::led)
            {
                EXPECT_EQ (probe.readMeter ((int) m), codeOf (row.image, state));
            }
            else if (row.kind == MeterRow::ledArray)
            {
                // Each lamp of the row, at its place in the render: lit exactly for its bit.
                auto& array = dynamic_cast<LEDArray&> (meter);
                const auto n = array.getNumLeds();
                for (int i = 0; i < n; ++i)
                {
                    const auto bit = row.reversed ? i : n - 1 - i;
                    const auto lit = MeterMath::isBitSet ((std::uint32_t) state, bit) ? 1 : 0;
                    const auto at = array.getLed (i).getBounds() + meter.getPosition();
                    EXPECT_EQ (readFrameCode (probe.image, at), codeOf (row.ledImages[(size_t) i], lit)) << "lamp " << i;
                }
            }
            else if (row.kind == MeterRow::fillLed)
            {
                const auto centre = meter.getLocalBounds().getCentre();
                EXPECT_NEAR (snapshot (meter).getPixelAt (centre.x, centre.y).getAlpha(), state, 1);
            }
            else if (row.kind == MeterRow::fillBitMap && row.bitmapInfo != nullptr)
            {
                const auto& info = *row.bitmapInfo;
                const auto& leds = dynamic_cast<FillBitMapIndicator&> (meter).getLedBounds();
                for (int i = 0; i < (int) leds.size(); ++i)
                {
                    const auto visible = leds[(size_t) i].getIntersection (meter.getLocalBounds());
                    if (visible.isEmpty())
                        continue;
                    const auto at = visible.getCentre() + meter.getPosition();
                    const auto bit = info.reversed ? i : (int) leds.size() - 1 - i;
                    const bool lit = MeterMath::isBitSet ((std::uint32_t) state, bit) && bit < (int) info.onColours.size();
                    EXPECT_EQ (probe.image.getPixelAt (at.x, at.y), lit ? info.onColours[(size_t) bit] : dark.getPixelAt (at.x, at.y))
                        << "LED " << i;
                }
            }
        }
    }
}

struct Fixture
{
    const char* file;
    std::vector<const char*> models;         // each has at least one unit with a parameter list
    std::vector<const char*> withoutList;    // short names of units the plug-in made no list for
    std::vector<const char*> stacking = {};  // models whose plates lay a knob over another
};

std::ostream& operator<< (std::ostream& os, const Fixture& fx) { return os << fx.file; }

struct ModelUnitsTest : ::testing::TestWithParam<Fixture>
{
};
} // namespace

TEST_P (ModelUnitsTest, EveryUnitKeepsThePanelInvariants)
{
    const auto& fx = GetParam();
    UnitsServer s (fx.file);
    ASSERT_TRUE (s.installed);
    ASSERT_TRUE (s.connected);

    std::set<juce::String> probed;
    for (const auto& [id, unit] : s.f.session().getEquipList())
    {
        SCOPED_TRACE (unit->shortName.toStdString());
        const auto& stacking = fx.stacking;
        probeUnit (s, unit, std::any_of (stacking.begin(), stacking.end(), [&] (const char* m) { return unit->model == m; }));
        if (! s.f.registry().getEquipParams (unit->shortName).empty())
            probed.insert (unit->model);
    }
    for (const auto* model : fx.models)
        EXPECT_EQ (probed.count (model), 1u) << model << " has no unit with a parameter list in " << fx.file;
    for (const auto* shortName : fx.withoutList)
    {
        ASSERT_NE (s.unit (shortName), nullptr) << shortName;
        EXPECT_TRUE (s.f.registry().getEquipParams (shortName).empty()) << shortName;
    }
}

// Units no fixture serves: a short name beyond the model's keys builds, binds and sends nothing.
TEST_P (ModelUnitsTest, UnitsBeyondTheModelsKeysBindAndSendNothing)
{
    const auto& fx = GetParam();
    UnitsServer s (fx.file);
    ASSERT_TRUE (s.installed && s.connected);
    for (const auto* model : fx.models)
    {
        const auto key = juce::String (model) + "_9";
        SCOPED_TRACE (key.toStdString());
        auto unit = RenderProbe::makeUnit (900, model, key, { 0.5 });
        s.f.putInRack ({ { 900, 900 } });
        auto probe = s.probe (unit);
        ASSERT_NE (probe.engine, nullptr);
        EXPECT_TRUE (probe.engine->getUnitParams().empty());
        for (int i = 0; i < (int) probe.engine->getTable().controls.size(); ++i)
        {
            EXPECT_FALSE (probe.engine->getControl (i).isEnabled());
            moveControl (*probe.engine, i);
        }
        for (int i = 0; i < (int) probe.engine->getTable().steppers.size(); ++i)
        {
            EXPECT_FALSE (probe.engine->getStepper (i).isEnabled());
            probe.engine->buttonClicked (&probe.engine->getStepper (i));   // as if a click got through
        }
        probe.engine->updateIndicators();
    }
    UnitsServer::settle();
    EXPECT_TRUE (s.f.controlRecords (900).empty());
}

INSTANTIATE_TEST_SUITE_P (Fixtures, ModelUnitsTest,
                          ::testing::Values (Fixture { "altec-dbx.txt", { "ALT_1567A", "ALT_RS124", "DBX_165A" },
                                                       { "ALT_RS124_3" } },
                                             Fixture { "bit-meters.txt", { "SSL_FUSION", "ELY_ALPHA" }, { "ELY_ALPHA_2" } },
                                             Fixture { "ltl-neve.txt", { "LTL_SB", "NEVE_33609N" },
                                                       { "LTL_SB_2", "NEVE_33609N_2" } },
                                             Fixture { "ia-ma-lg.txt", { "IA_LH95", "MA_VAMU" },
                                                       { "IA_LH95_2", "MA_VAMU_2", "LG_AR1_1" } },
                                             Fixture { "push-steppers.txt", { "EL_DIST", "BB_HG2" },
                                                       { "EL_DIST_3", "BB_HG2_2" } },
                                             Fixture { "level-meters.txt",
                                                       { "UA_1176", "UA_LA2A", "SM_C2", "SPL_VIT", "SSL_GCOMP", "STR_1660",
                                                         "TT_CL1B", "WA_EQPWA" },
                                                       { "UA_1176_3", "SSL_GCOMP_2" } },
                                             Fixture { "dual-mono.txt",
                                                       { "CHAND_LTD2", "HD_BG2", "NEVE_1057", "NEVE_1064", "NEVE_1058",
                                                         "NEVE_2057", "PU_EQP1A" },
                                                       { "NEVE_1057_3" } },
                                             Fixture { "reverb.txt", { "BRIC_M7" }, { "BRIC_M7_2" } },
                                             Fixture { "switch-lamps.txt", { "MAAG_K", "MA_MAPA", "OVER_3706", "RND_MBC" },
                                                       { "MAAG_K_3", "RND_MBC_2" } },
                                             Fixture { "stereo-pairs.txt",
                                                       { "GT_GLORY", "ETEC_DK", "API_5500", "DA_COMP2", "DA_FET3",
                                                         "MA_VAMSTR", "INFRA_CON", "INFRA_TRANS", "DANG_BAX", "PYE_LIM",
                                                         "RND_MBP" },
                                                       { "CH_KOMP_1", "DA_COMP2_2", "GT_GLORY_2" },
                                                       { "API_5500" } }));
