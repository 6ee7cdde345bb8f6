// The rack strips over the units of a stand-in audio server: what a strip of a mono unit, a
// stereo unit and a dual-mono pair shows and reports, the chain rule for Mix and In/Out, the
// selection frame, thumbnails fitted into their box, moves along the rack with the slot
// settings they carry (the last slot too), rack-preset entries, the placeholder strip of a unit
// this client cannot show, a strip of the nine-strip width under the mouse, and renders of each.
#include <gtest/gtest.h>

#include "Artwork.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ProcessorServer.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/UnitsServer.h"
#include "panels/ModelPanel.h"
#include "panels/PanelTexts.h"
#include "rack/DualPanelComp.h"
#include "rack/DualTitleComp.h"
#include "rack/MonoMeterGainComp.h"
#include "rack/PlaceholderPanelComp.h"
#include "rack/PlaceholderTitleComp.h"
#include "rack/SinglePanelComp.h"
#include "rack/SingleTitleComp.h"
#include "rack/StereoMeterGainComp.h"
#include "params/PanelParams.h"

#include <array>
#include <cmath>
#include <functional>

using namespace tessivar::test;

namespace
{
// Equipment ids of tests/panels/units/rack-strips.txt.
constexpr int monoUnit = 71, stereoUnit = 72, pairLeft = 73, pairRight = 74;
constexpr int chainHead = 75, chainTail = 76, notAChain = 77, unknownModel = 78;

/** The plug-in's processor connected to a stand-in server offering the strip tests' units. */
struct RackStrips : ProcessorServer
{
    RackStrips() : ProcessorServer ({ "--units", UnitsServer::unitsFile ("rack-strips.txt").toStdString() })
    {
        installTestArtwork();
        connected = connect();
    }

    float plain (const juce::String& id)
    {
        auto* p = store().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setPlain (const juce::String& id, float value)
    {
        auto* p = store().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** The seven settings of a slot, in the order of AudioParamIds. */
    std::array<float, 7> slotValues (int slot)
    {
        const auto& ids = PanelParams::audioParamIds[(size_t) slot];
        return { plain (ids.inOut), plain (ids.mix), plain (ids.link), plain (ids.ms),
                 plain (ids.gainLeft), plain (ids.gainRight), plain (ids.gainLink) };
    }

    void setSlotValues (int slot, const std::array<float, 7>& v)
    {
        const auto& ids = PanelParams::audioParamIds[(size_t) slot];
        const juce::String order[] = { ids.inOut, ids.mix, ids.link, ids.ms, ids.gainLeft, ids.gainRight, ids.gainLink };
        for (size_t i = 0; i < v.size(); ++i)
            setPlain (order[i], v[i]);
    }

    /** A strip placed as the editor places it (at the given width) and shown. */
    template <typename Strip, typename... Args>
    std::unique_ptr<Strip> make (int width, Args&&... args)
    {
        auto strip = std::make_unique<Strip> (std::forward<Args> (args)...);
        strip->setBounds (0, 0, width, PanelComp::stripHeight);
        strip->setVisible (true);
        strip->titleComp->setBounds (0, 0, 1230, 351);
        strip->titleComp->setVisible (true);
        return strip;
    }

    std::unique_ptr<SinglePanelComp> single (int slot, int id, juce::XmlElement* entry = nullptr)
    {
        return make<SinglePanelComp> (PanelComp::stripWidth, slot, context(), unit (id), entry);
    }

    std::unique_ptr<DualPanelComp> dual (int slot, juce::XmlElement* entry = nullptr)
    {
        return make<DualPanelComp> (PanelComp::stripWidth, slot, context(), unit (pairLeft), unit (pairRight), entry);
    }

    bool connected = false;
};

/** What the strip itself paints (plate, thumbnail, frame), without its children. */
juce::Image paintOf (PanelComp& strip, bool withThumbnail = true)
{
    const auto kept = strip.thumbnail;
    if (! withThumbnail)
        strip.thumbnail = {};
    juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true);
    {
        juce::Graphics g (image);
        strip.paint (g);
    }
    strip.thumbnail = kept;
    return image;
}

/** The lit rows of a strip meter showing this level. */
int litRows (float level)
{
    MeterComp reference (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, PanelComp::meterTopOffset);
    reference.setValue (level);
    return reference.getLitHeight();
}

bool isShown (juce::Component& child, juce::Component& parent)
{
    return child.getParentComponent() == &parent && child.isVisible();
}

/** Presses and releases the mouse at a point of the strip on whatever child is there. */
juce::Component* pressAt (PanelComp& strip, juce::Point<int> at, float dragY = 0.0f)
{
    auto* target = strip.getComponentAt (at);
    if (target == nullptr || target == &strip)
        return target;
    const auto local = target->getLocalPoint (&strip, at).toFloat();
    target->mouseDown (mouseEvent (*target, local, local));
    if (dragY != 0.0f)
    {
        target->mouseDrag (mouseEvent (*target, local.translated (0.0f, dragY / 2), local, true));
        target->mouseDrag (mouseEvent (*target, local.translated (0.0f, dragY), local, true));
    }
    target->mouseUp (mouseEvent (*target, local.translated (0.0f, dragY), local, dragY != 0.0f));
    return target;
}

const PanelParams::AudioParamIds& idsOf (int slot) { return PanelParams::audioParamIds[(size_t) slot]; }

/** Slot settings compared entry by entry (each went through its parameter's range). */
::testing::AssertionResult sameSettings (const float* got, const float* want, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::abs (got[i] - want[i]) > 1.0e-4f)
            return ::testing::AssertionFailure() << "entry " << i << " (" << PanelParams::words[i] << ") is " << got[i]
                                                 << ", expected " << want[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameSettings (const std::array<float, 7>& got, const std::array<float, 7>& want)
{
    return sameSettings (got.data(), want.data(), got.size());
}
} // namespace

// Strip table: a mono unit, a stereo unit and a pair in slot 2: meters, plate, labels, ids, the
// title bar's format, mid/side selector and gain strips, and the meters showing slot 2's levels.
TEST (RackStripTest, StripsShowTheirUnitsMetersAndIds)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    SessionTestAccess::setHostPlaying (f.session(), true);
    SessionTestAccess::setMeter (f.session(), 2, { 0.5f, 0.08f, true, false });
    SessionTestAccess::setMeter (f.session(), 3, { 0.02f, 0.9f, false, true });

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<PanelComp>()> build;
        int leftX, rightX, top;      // rightX -1: no right meter
        const char* plate;
        const char* maker;
        const char* label;
        int leftId, rightId;
        const char* format;
        bool midSide, monoGain;
    };
    const Case cases[] = {
        { "mono", [&] { return f.single (2, monoUnit); }, 22, -1, 76, "strip_plate_mono.jpg",
          "Universal Audio", "Teletronix LA-2A", monoUnit, 200, PanelText::formatMono, false, true },
        { "stereo", [&] { return f.single (2, stereoUnit); }, 13, 21, 76, "strip_plate_stereo.jpg",
          "Solid State Logic", "SSL G Bus Compressor", stereoUnit, stereoUnit, PanelText::formatStereo, true, false },
        { "pair", [&] { return f.dual (2); }, 12, 20, 68, "strip_plate_stereo.jpg",
          "Universal Audio", "UA 1176", pairLeft, pairRight, PanelText::formatStereo, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto strip = c.build();
        EXPECT_EQ (strip->leftMeter.getBounds(), juce::Rectangle<int> (c.leftX, c.top, 4, 61));
        EXPECT_TRUE (isShown (strip->leftMeter, *strip));
        EXPECT_EQ (isShown (strip->rightMeter, *strip), c.rightX >= 0);
        if (c.rightX >= 0)
        {
            EXPECT_EQ (strip->rightMeter.getBounds(), juce::Rectangle<int> (c.rightX, c.top, 4, 61));
        }

        EXPECT_EQ (readFrameCode (paintOf (*strip), { 0, 0, 134, 146 }), (FrameCode { artworkTag (c.plate), 0 }));
        EXPECT_EQ (strip->makerLabel.getText(), c.maker);
        EXPECT_EQ (strip->nameLabel.getText(), c.label);
        EXPECT_EQ (strip->getLeftEquipId(), c.leftId);
        EXPECT_EQ (strip->getRightEquipId(), c.rightId);

        auto& bar = *strip->titleComp;
        EXPECT_EQ (bar.formatLabel.getText(), c.format);
        EXPECT_EQ (bar.msSelector.isVisible(), c.midSide);
        ASSERT_TRUE (bar.leftGainMeter != nullptr && bar.rightGainMeter != nullptr);
        EXPECT_EQ (dynamic_cast<MonoMeterGainComp*> (bar.leftGainMeter.get()) != nullptr, c.monoGain);
        EXPECT_EQ (dynamic_cast<MonoMeterGainComp*> (bar.rightGainMeter.get()) != nullptr, c.monoGain);
        EXPECT_EQ (bar.leftGainMeter->getSlot(), 2);
        EXPECT_EQ (bar.rightGainMeter->getSlot(), 3);

        pumpMessages (80);
        EXPECT_EQ (strip->leftMeter.getLitHeight(), litRows (0.5f)) << "the slot's left level";
        EXPECT_TRUE (strip->leftMeter.clip);
        if (c.rightX >= 0)
        {
            EXPECT_EQ (strip->rightMeter.getLitHeight(), litRows (0.08f)) << "the slot's right level";
            EXPECT_FALSE (strip->rightMeter.clip);
        }
    }
}

// Only the unit that heads a chain carries Mix and In/Out: a "chain" unit without the flag has
// them at half opacity and deaf to the mouse; a category that merely contains the word is no chain.
TEST (RackStripTest, OnlyAChainsHeadCarriesMixAndInOut)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    struct Case
    {
        int id;
        bool chain, works;
    };
    for (const auto& c : { Case { chainHead, true, true }, Case { chainTail, true, false }, Case { notAChain, false, true } })
    {
        SCOPED_TRACE (c.id);
        auto strip = f.single (4, c.id);
        EXPECT_EQ (strip->chain, c.chain);
        for (juce::Component* control : { (juce::Component*) &strip->mixKnob, (juce::Component*) &strip->inOutSwitch })
        {
            EXPECT_EQ (control->isEnabled(), c.works);
            EXPECT_NEAR (control->getAlpha(), c.works ? 1.0f : 0.5f, 0.01f);
        }

        f.setSlotValues (4, { 1, 0.5f, 1, 0, 0, 0, 0 });
        pressAt (*strip, strip->inOutSwitch.getBounds().getCentre());
        pressAt (*strip, strip->mixKnob.getBounds().getCentre(), -60.0f);
        pumpMessages (30);
        EXPECT_EQ (f.plain (idsOf (4).inOut), c.works ? 0.0f : 1.0f) << "a click on In/Out";
        EXPECT_EQ (f.plain (idsOf (4).mix) > 0.5f, c.works) << "a drag up on Mix";
    }
}

// A selected strip draws a white 1-pixel frame at (1, 1, 134, 144); deselected, none.
TEST (RackStripTest, ASelectedStripDrawsAWhiteFrame)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    auto strip = f.single (0, stereoUnit);
    const juce::Point<int> frame[] = { { 1, 1 }, { 134, 1 }, { 1, 144 }, { 134, 144 }, { 67, 1 }, { 1, 70 }, { 134, 70 }, { 67, 144 } };
    const juce::Point<int> inside[] = { { 2, 2 }, { 133, 143 }, { 0, 0 } };
    const auto white = juce::Colour (0xffffffff);

    for (const bool selected : { true, false })
    {
        SCOPED_TRACE (selected ? "selected" : "deselected");
        strip->selected = selected;
        const auto image = paintOf (*strip);
        for (const auto p : frame)
            EXPECT_EQ (image.getPixelAt (p.x, p.y) == white, selected) << p.toString();
        for (const auto p : inside)
            EXPECT_NE (image.getPixelAt (p.x, p.y), white) << p.toString();
    }
}

// Thumbnails larger than the box shrink into (7, 37, 122, 30) keeping their proportions; smaller
// ones keep their size, centred. The drawn area is found by what the thumbnail changes.
TEST (RackStripTest, ThumbnailsFitTheirBox)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    struct Case
    {
        const char* model;
        int width, height; // of the installed stand-in
    };
    const Case cases[] = { { "UA_1176", 244, 60 }, { "AA_GAL", 300, 50 }, { "SSL_GCOMP", 80, 40 },
                           { "AA_ORION", 122, 30 }, { "UA_LA2A", 100, 24 }, { "SM_C2", 61, 15 } };
    int id = 900;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.model);
        auto unit = Equip::create (++id, c.model, juce::String (c.model) + "_9", 0);
        auto strip = f.make<SinglePanelComp> (PanelComp::stripWidth, 0, f.context(), unit, nullptr);
        ASSERT_TRUE (strip->thumbnail.isValid());
        EXPECT_EQ (strip->thumbnail.getBounds(), juce::Rectangle<int> (c.width, c.height));

        const double scale = std::min (1.0, std::min (122.0 / c.width, 30.0 / c.height));
        const double w = c.width * scale, h = c.height * scale;
        const juce::Rectangle<double> expected (7 + (122 - w) / 2, 37 + (30 - h) / 2, w, h);

        const auto with = paintOf (*strip), without = paintOf (*strip, false);
        juce::Rectangle<int> drawn;
        for (int y = 0; y < with.getHeight(); ++y)
            for (int x = 0; x < with.getWidth(); ++x)
                if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
                    drawn = drawn.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : drawn.getUnion ({ x, y, 1, 1 });
        EXPECT_NEAR (drawn.getX(), expected.getX(), 1.0);
        EXPECT_NEAR (drawn.getY(), expected.getY(), 1.0);
        EXPECT_NEAR (drawn.getRight(), expected.getRight(), 1.0);
        EXPECT_NEAR (drawn.getBottom(), expected.getBottom(), 1.0);
        if (scale == 1.0)
        {
            EXPECT_EQ (drawn.getWidth(), c.width) << "drawn at its own size";
        }
        EXPECT_EQ (readFrameCode (with, drawn, (float) scale),
                   (FrameCode { artworkTag (juce::String ("Thumbs/") + c.model + ".jpg"), 0 }));
    }
}

// Moves: out of the rack nothing changes; slot 3 by -1 and by +1 carry the strip's seven
// settings, and the next slot's gains that its right gain strip shows, one slot along; the gain
// strips and, from the next tick, the meters show the new slots.
TEST (RackStripTest, MovesCarryTheSlotSettings)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    SessionTestAccess::setHostPlaying (f.session(), true);

    const std::array<float, 7> values[] = {
        { 1, 0.15f, 1, 0, -4, 2, 1 },   // slot 2
        { 0, 0.7f, 3, 1, 6, -3, 0 },    // slot 3, the strip's
        { 1, 0.35f, 2, 0, 9, -7, 0 },   // slot 4
        { 0, 0.55f, 1, 1, -12, 11, 1 }, // slot 5
    };

    // Out of the rack: nothing at all changes.
    for (const auto& [slot, delta] : { std::pair { 8, 1 }, std::pair { 0, -1 } })
    {
        SCOPED_TRACE ("slot " + std::to_string (slot) + " by " + std::to_string (delta));
        f.setSlotValues (slot, values[1]);
        auto strip = f.single (slot, stereoUnit);
        const auto before = f.slotValues (slot);
        strip->move (delta);
        pumpMessages (30);
        EXPECT_EQ (strip->getSlot(), slot);
        EXPECT_EQ (strip->titleComp->getSlot(), slot);
        EXPECT_EQ (strip->mixKnob.getParamID(), idsOf (slot).mix);
        EXPECT_TRUE (sameSettings (f.slotValues (slot), before));
    }

    for (const int delta : { -1, 1 })
    {
        SCOPED_TRACE ("slot 3 by " + std::to_string (delta));
        for (int s = 2; s <= 5; ++s)
            f.setSlotValues (s, values[s - 2]);
        auto strip = f.single (3, stereoUnit);
        pumpMessages (30);
        ASSERT_TRUE (sameSettings (f.slotValues (3), values[1])) << "building a strip changes no setting";

        const int to = 3 + delta;
        SessionTestAccess::setMeter (f.session(), to, { 0.6f, 0.03f, false, true });
        SessionTestAccess::setMeter (f.session(), 3, { 0.01f, 0.01f, false, false });
        strip->move (delta);
        pumpMessages (80);

        EXPECT_EQ (strip->getSlot(), to);
        EXPECT_TRUE (sameSettings (f.slotValues (to), values[1])) << "all seven settings arrive";
        EXPECT_TRUE (sameSettings (f.slotValues (to + 1).data() + 4, values[2].data() + 4, 3))
            << "the right gain strip carries slot 4's gains";
        auto& bar = *strip->titleComp;
        EXPECT_EQ (bar.getSlot(), to);
        EXPECT_EQ (bar.linkSelector.getSelectedId(), 3);
        EXPECT_EQ (bar.msSelector.getSelectedId(), TitleComp::msEnabled);
        EXPECT_EQ (bar.leftGainMeter->getSlot(), to);
        EXPECT_EQ (bar.rightGainMeter->getSlot(), to + 1);
        EXPECT_EQ (strip->leftMeter.getLitHeight(), litRows (0.6f)) << "the meters show the new slot";
        EXPECT_TRUE (strip->rightMeter.clip);
    }
}

// Slot 8: the right gain strip has no slot 9 to bind and changes nothing; moved by -1 it binds
// slot 8 and takes slot 8's values, while the left one carries slot 8's gains to slot 7.
TEST (RackStripTest, AStripInTheLastSlotBindsNothingPastIt)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    const std::array<float, 7> seven { 1, 0.2f, 1, 0, 1, 2, 1 }, eight { 0, 0.9f, 2, 1, -8, 5, 0 };
    for (const bool pair : { false, true })
    {
        SCOPED_TRACE (pair ? "pair" : "single");
        f.setSlotValues (7, seven);
        f.setSlotValues (8, eight);
        std::unique_ptr<PanelComp> strip;
        if (pair)
            strip = f.dual (8);
        else
            strip = f.single (8, stereoUnit);
        auto& right = *strip->titleComp->rightGainMeter;
        EXPECT_EQ (right.getSlot(), 9);
        EXPECT_FALSE (right.leftFader.isBound() || right.rightFader.isBound() || right.linkSwitch.isBound());
        EXPECT_FALSE (right.leftFader.isEnabled());
        right.leftFader.setValue (17.0, juce::sendNotificationSync);
        pumpMessages (60); // the right strip's timer reads slot 9's meters
        EXPECT_TRUE (sameSettings (f.slotValues (8), eight));

        strip->move (-1);
        pumpMessages (30);
        EXPECT_EQ (right.getSlot(), 8);
        EXPECT_TRUE (right.leftFader.isBound() && right.rightFader.isBound() && right.linkSwitch.isBound());
        EXPECT_NEAR (right.leftFader.getValue(), eight[4], 1.0e-4);
        EXPECT_TRUE (sameSettings (f.slotValues (8).data() + 4, eight.data() + 4, 3)) << "slot 8 keeps its gains";
        EXPECT_TRUE (sameSettings (f.slotValues (7), eight)) << "the strip's seven settings moved to slot 7";
    }
}

// Rack-preset entries: a pair appends one "Dual" of two "Single"s, a single unit one "Single";
// an entry given to the constructor is recalled into the new strip's units.
TEST (RackStripTest, RackPresetEntriesAreWrittenAndRecalled)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    auto* attack = f.param ("UA_1176_1", 1);
    auto* rightAttack = f.param ("UA_1176_2", 1);
    auto* threshold = f.param ("SSL_GCOMP_1", 0);

    juce::XmlElement preset ("Preset");
    ProcessorServer::automate (attack, 0.25f);
    ProcessorServer::automate (rightAttack, 0.75f);
    ProcessorServer::automate (threshold, 0.4f);
    {
        auto pair = f.dual (0);
        auto one = f.single (1, stereoUnit);
        pair->appendToRackPreset (&preset);
        one->appendToRackPreset (&preset);
    }
    ASSERT_EQ (preset.getNumChildElements(), 2);
    const auto* dual = preset.getChildElement (0);
    const auto* single = preset.getChildElement (1);
    EXPECT_EQ (dual->getTagName(), PanelText::presetDual);
    ASSERT_EQ (dual->getNumChildElements(), 2);
    EXPECT_EQ (dual->getChildElement (0)->getIntAttribute (PanelText::presetUnitId), pairLeft);
    EXPECT_EQ (dual->getChildElement (1)->getIntAttribute (PanelText::presetUnitId), pairRight);
    EXPECT_EQ (single->getTagName(), PanelText::presetSingle);
    EXPECT_EQ (single->getIntAttribute (PanelText::presetUnitId), stereoUnit);

    ProcessorServer::automate (attack, 0.9f);
    ProcessorServer::automate (rightAttack, 0.1f);
    ProcessorServer::automate (threshold, 0.9f);
    auto pair = f.dual (0, preset.getChildElement (0));
    auto one = f.single (1, stereoUnit, preset.getChildElement (1));
    EXPECT_NEAR (attack->getValue(), 0.25f, 0.01f);
    EXPECT_NEAR (rightAttack->getValue(), 0.75f, 0.01f);
    EXPECT_NEAR (threshold->getValue(), 0.4f, 0.01f);
}

// A UA_1176 pair linked absolutely in its strip: the left Release moves the right one, and the
// left Ratio 20 turns the right Ratio 20 on and the right unit's other ratio switches off.
TEST (RackStripTest, ALinkedCompressorPairFollowsItsLeftUnitAcrossARadioGroup)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    auto pair = f.dual (0);
    auto* bar = dynamic_cast<DualTitleComp*> (pair->titleComp.get());
    ASSERT_NE (bar, nullptr);
    auto* left = dynamic_cast<ModelPanel*> (bar->leftPanel.get());
    auto* right = dynamic_cast<ModelPanel*> (bar->rightPanel.get());
    ASSERT_TRUE (left != nullptr && right != nullptr);
    bar->linkSelector.setSelectedId (EquipComp::linkAbsolute, juce::sendNotificationSync);
    pumpMessages();

    constexpr int release = 3, ratio20 = 4, ratio4 = 7;
    left->getSlider (release)->setValue (0.8, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_NEAR (right->getSlider (release)->getValue(), 0.8, 1e-6);
    EXPECT_NEAR (f.param ("UA_1176_2", release)->getValue(), 0.8f, 1e-6);

    left->getButton (ratio20)->triggerClick();
    pumpMessages (50);
    for (int id = ratio20; id <= ratio4; ++id)
    {
        SCOPED_TRACE ("ratio switch " + std::to_string (id));
        EXPECT_EQ (right->getButton (id)->getToggleState(), id == ratio20);
        EXPECT_EQ (f.param ("UA_1176_2", id)->getValue(), id == ratio20 ? 1.0f : 0.0f);
        EXPECT_EQ (f.param ("UA_1176_1", id)->getValue(), id == ratio20 ? 1.0f : 0.0f);
    }
}

// A unit this client cannot show: one of an unknown model (from the server) and a row whose left
// id the Session does not know. Each gets a strip reporting the row's ids with a title bar
// without panel: gain strips of the row's kind, selectors bound, no preset controls or countdown;
// moved by +1, all seven slot settings arrive in the next slot; its preset entry keeps its ids.
TEST (RackStripTest, PlaceholderStripsKeepTheirSlot)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    ASSERT_TRUE (f.unit (unknownModel) != nullptr);
    ASSERT_TRUE (TitleComp::createEquipComp (f.context(), f.unit (unknownModel)) == nullptr);

    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<PanelComp>()> build;
        int leftId, rightId;
        const char* label;
        bool monoGain;
        const char* entry;
    };
    const Case cases[] = {
        { "unknown model, as a single strip", [&] { return f.single (4, unknownModel); }, unknownModel, unknownModel,
          "Prototype unit", false, PanelText::presetSingle },
        { "unknown model, by its row", [&] { return f.make<PlaceholderPanelComp> (136, 4, f.context(), unknownModel, unknownModel, f.unit (unknownModel)); },
          unknownModel, unknownModel, "Prototype unit", false, PanelText::presetSingle },
        { "unknown id, mono row", [&] { return f.make<PlaceholderPanelComp> (136, 4, f.context(), 555, 200, nullptr); },
          555, 200, "Unit 555", true, PanelText::presetSingle },
        { "unknown ids, a pair's row", [&] { return f.make<PlaceholderPanelComp> (136, 4, f.context(), 555, 556, nullptr); },
          555, 556, "Unit 555", false, PanelText::presetDual },
    };
    const std::array<float, 7> mine { 0, 0.3f, 2, 1, -6, 4, 0 };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.setSlotValues (4, mine);
        f.setSlotValues (5, { 1, 1, 1, 0, 0, 0, 1 });
        auto strip = c.build();
        EXPECT_EQ (strip->getLeftEquipId(), c.leftId);
        EXPECT_EQ (strip->getRightEquipId(), c.rightId);
        EXPECT_EQ (strip->nameLabel.getText(), c.label);
        EXPECT_TRUE (strip->mixKnob.isEnabled() && strip->inOutSwitch.isEnabled());

        auto& bar = *strip->titleComp;
        EXPECT_TRUE (bar.panel == nullptr);
        EXPECT_EQ (bar.titleLabel.getText(), c.label);
        EXPECT_EQ (dynamic_cast<MonoMeterGainComp*> (bar.leftGainMeter.get()) != nullptr, c.monoGain);
        EXPECT_FALSE (bar.presetSelector.isVisible() || bar.saveButton.isVisible() || bar.deleteButton.isVisible());
        EXPECT_FALSE (bar.linkSelector.isVisible());
        EXPECT_EQ (bar.msSelector.isVisible(), ! c.monoGain);
        pumpMessages (150); // past a tick of a title bar
        EXPECT_TRUE (bar.titleLabel.isVisible());
        EXPECT_FALSE (bar.timeLabel.isVisible() || bar.previewBar.isVisible());

        juce::XmlElement preset ("Preset");
        strip->appendToRackPreset (&preset);
        ASSERT_EQ (preset.getNumChildElements(), 1);
        EXPECT_EQ (preset.getChildElement (0)->getTagName(), c.entry);

        strip->move (1);
        pumpMessages (30);
        EXPECT_TRUE (sameSettings (f.slotValues (5), mine)) << "all seven settings arrive in the next slot";
        EXPECT_EQ (strip->getLeftEquipId(), c.leftId);
    }
}

// Nine strips share the row at 121 pixels each; a strip of that width keeps every child inside
// its bounds, and its knob turns and its switch toggles under the mouse; a click on an empty
// part of a strip reaches what is behind it.
TEST (RackStripTest, ANineStripWidthStripWorksUnderTheMouse)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    EXPECT_EQ (PanelComp::widthInRow (1), 136);
    EXPECT_EQ (PanelComp::widthInRow (8), 136);
    EXPECT_EQ (PanelComp::widthInRow (9), 121);

    for (const int width : { 136, 121 })
    {
        SCOPED_TRACE (width);
        auto strip = f.make<DualPanelComp> (width, 6, f.context(), f.unit (pairLeft), f.unit (pairRight), nullptr);
        for (auto* child : strip->getChildren())
            EXPECT_TRUE (strip->getLocalBounds().contains (child->getBounds())) << child->getBounds().toString();
        EXPECT_EQ (strip->inOutSwitch.getX(), width - 42);

        f.setSlotValues (6, { 1, 0.5f, 1, 0, 0, 0, 1 });
        EXPECT_EQ (pressAt (*strip, strip->inOutSwitch.getBounds().getCentre()), &strip->inOutSwitch);
        EXPECT_EQ (pressAt (*strip, strip->mixKnob.getBounds().getCentre(), -40.0f), &strip->mixKnob);
        pumpMessages (30);
        EXPECT_EQ (f.plain (idsOf (6).inOut), 0.0f);
        EXPECT_GT (f.plain (idsOf (6).mix), 0.5f);
        EXPECT_EQ (strip->getComponentAt (juce::Point<int> (60, 130)), nullptr) << "an empty spot takes no click";
    }
}

// Renders a mono, a stereo, a pair (selected) and a placeholder strip side by side as the
// editor's row shows them, and the placeholder's title bar, for a person to look at.
TEST (RackStripTest, RendersEachKindOfStrip)
{
    RackStrips f;
    ASSERT_TRUE (f.connected);
    SessionTestAccess::setHostPlaying (f.session(), true);
    SessionTestAccess::setMeter (f.session(), 0, { 0.5f, 0.0f, false, false });
    SessionTestAccess::setMeter (f.session(), 1, { 0.3f, 0.7f, false, true });
    SessionTestAccess::setMeter (f.session(), 2, { 0.9f, 0.2f, true, false });
    SessionTestAccess::setMeter (f.session(), 3, { 0.1f, 0.1f, false, false });

    juce::Component row;
    row.setSize (4 + 4 * 136 + 4, 154);
    std::vector<std::unique_ptr<PanelComp>> strips;
    strips.push_back (f.single (0, monoUnit));
    strips.push_back (f.single (1, stereoUnit));
    strips.push_back (f.dual (2));
    strips.push_back (f.make<PlaceholderPanelComp> (136, 3, f.context(), unknownModel, unknownModel, f.unit (unknownModel)));
    for (size_t i = 0; i < strips.size(); ++i)
    {
        auto& s = *strips[i];
        s.setTopLeftPosition (4 + 136 * (int) i, 4);
        s.selected = i == 2;
        const auto colour = juce::Colour (s.selected ? 0xffffffff : 0xff808080);
        s.makerLabel.setColour (juce::Label::textColourId, colour);
        s.nameLabel.setColour (juce::Label::textColourId, colour);
        row.addAndMakeVisible (s);
    }
    pumpMessages (80);

    auto image = snapshot (row);
    saveRender (image, "rack-strips");
    // The title bar's texts are white: shown over the window's dark grey.
    auto& bar = *strips[3]->titleComp;
    juce::Image title (juce::Image::ARGB, bar.getWidth(), bar.getHeight(), true);
    {
        juce::Graphics g (title);
        g.fillAll (juce::Colour (0xff2a2a2e));
        g.drawImageAt (snapshot (bar), 0, 0);
    }
    saveRender (title, "rack-strip-placeholder-title");
    EXPECT_EQ (image.getPixelAt (4 + 2 * 136 + 1, 4 + 1), juce::Colour (0xffffffff)) << "the selected pair";
    EXPECT_NE (image.getPixelAt (4 + 136 + 1, 4 + 1), juce::Colour (0xffffffff));

    // The plates lie opaque beneath every meter, which paints its part of the plate itself so
    // that its repaints stay within it: the strips and the pair's gain strips look exactly as
    // they do with transparent meters.
    auto& gainBar = *strips[2]->titleComp;
    gainBar.setBounds (0, 0, 1232, 320);
    ASSERT_TRUE (gainBar.leftGainMeter != nullptr && gainBar.rightGainMeter != nullptr);
    std::vector<MeterComp*> meters;
    for (auto& s : strips)
        meters.insert (meters.end(), { &s->leftMeter, &s->rightMeter });
    for (auto* gain : { gainBar.leftGainMeter.get(), gainBar.rightGainMeter.get() })
        meters.insert (meters.end(), { &gain->leftMeter, &gain->rightMeter });
    for (auto* meter : meters)
        EXPECT_EQ (meter->isOpaque(), meter->getParentComponent() != nullptr);
    const auto gains = snapshot (*gainBar.leftGainMeter);
    for (auto* meter : meters)
        meter->setOverOpaqueParent (false);
    for (const auto& [shown, transparent] : { std::pair { image, snapshot (row) }, std::pair { gains, snapshot (*gainBar.leftGainMeter) } })
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), transparent.getPixelAt (x, y)) << x << ", " << y;
}
