#pragma once

#include "panels/ModelTable.h"

namespace tessivar::test
{
/** A model table that uses every kind of row, flag, order, encoding, lamp rule, pair and
    linkable list of the panel engine, on the stand-in test images. It binds by position into a
    list shaped as UA_1176's (ids 0 to 3 continuous 0..1, ids 4 to 11 switches 0..1), in a
    member order that differs from the control-id order. Elements keep clear of the plate's
    centre (210, 100), where the background's code is read. */
struct EngineTestTable
{
    static constexpr const char* background = "Test/engine_bg.png";
    static constexpr const char* knob = "Test/knob_90f.png";
    static constexpr const char* smallKnob = "Test/knob_12f.png";
    static constexpr const char* threeWay = "Test/switch_3f.png";
    static constexpr const char* toggle = "Test/toggle_40x60.png";
    static constexpr const char* needle = "Test/needle_90f.png";
    static constexpr const char* ladder16 = "Test/ladder_17f.png";
    static constexpr const char* ladder20 = "Test/ladder_20f.png";
    static constexpr const char* highest = "Test/hibit_5f.png";
    static constexpr const char* lamp5 = "Test/lamp_5f.png";
    static constexpr const char* ledA = "Test/led_a.png";
    static constexpr const char* ledB = "Test/led_b.png";

    // Control (member) indices.
    enum
    {
        attackKnob,     // id 2
        ratio20,        // id 4, button pair with ratio8
        meterGr,        // id 8, three-way, slider pair with ratio12
        ratio12,        // id 5, stepped, drives lampSlider
        releaseKnob,    // id 3, slider pair with attackKnob
        ratio8,         // id 6
        meter8,         // id 9, radio group 5
        meter4,         // id 10, radio group 5, takes no clicks
        outputKnob,     // id 1, built and bound, never added
        inputKnob,      // id 0, size given, added last
        unboundKnob,    // no parameter
        numControls
    };

    // Meter indices.
    enum
    {
        levelNeedle,    // indicator 0, level, repainted every refresh
        ladderSixteen,  // indicator 1, ladder of 16 bits on 17 frames
        ladderTwenty,   // indicator 2, ladder of 20 bits on 20 frames, set at construction
        highestBitLamp, // indicator 3, highest bit on 5 frames, upside down
        bitZeroLed,     // indicator 4, an LED lit by bit 0
        fillLamp,       // indicator 5, brightness
        bitmapRow,      // indicator 6, bit mask
        ledRow,         // indicator 7, bit mask on an LED array
        followsMeterOff,// follows the parameter of id 11 by itself
        lampSwitch,     // lit from ratio20's clicks
        lampSlider,     // frame from ratio12's value
        lampParameter,  // lit from id 7's value, changed on any thread
        alwaysLitLed,   // on at 0.4 for good, repainted every refresh
        numMeters
    };

    static const fillLedInfo& fillStyle()
    {
        static const fillLedInfo info { true, 16, 10, juce::Colour (0xffff3020) };
        return info;
    }

    static const ledIndInfo& bitmapStyle()
    {
        static const ledIndInfo info = []
        {
            ledIndInfo i;
            i.numLeds = 4;
            i.ledWidth = 8;
            i.ledHeight = 8;
            i.spacing = 10.0f;
            i.horizontal = true;
            i.reversed = true;
            i.offColour = juce::Colour (0xff202020);
            i.onColours = { juce::Colours::red, juce::Colours::lime, juce::Colours::blue, juce::Colours::yellow };
            return i;
        }();
        return info;
    }

    static const ModelTable& get()
    {
        static const ModelTable table {
            {
                ControlRow::knob (2, knob, 90, 10, 10),
                ControlRow::toggle (4, toggle, 60, 10),
                ControlRow::threeWay (8, threeWay, 110, 10),
                ControlRow::stepped (5, threeWay, 3, 150, 10),
                ControlRow::knob (3, knob, 90, 190, 10),
                ControlRow::toggle (6, toggle, 240, 10),
                ControlRow::toggle (9, toggle, 10, 140).radio (5),
                ControlRow::toggle (10, toggle, 60, 140).radio (5).noClicks(),
                ControlRow::knob (1, knob, 90, 370, 150).notAdded(),
                ControlRow::knob (0, knob, 90, 300, 10).size (50, 50).addAt (100),
                ControlRow::knob (ControlRow::none, smallKnob, 12, 370, 10),
            },
            {
                MeterRow::strip (0, needle, 90, 10, 60, MeterRow::level).everyRefresh(),
                MeterRow::strip (1, ladder16, 17, 50, 60, MeterRow::ladder).ladderOf (16),
                MeterRow::strip (2, ladder20, 20, 80, 60, MeterRow::ladder).ladderOf (20).setFirst(),
                MeterRow::strip (3, highest, 5, 110, 60, MeterRow::highestBit).upsideDown(),
                MeterRow::lamp (4, ledA, 140, 60, MeterRow::ladder).ladderOf (1),
                MeterRow::fill (5, fillStyle(), 160, 60),
                MeterRow::bitmap (6, bitmapStyle(), 260, 100, 40, 8),
                MeterRow::array (7, { ledA, ledB, ledA, ledB }, false, false, 260, 120, 40, 8),
                MeterRow::strip (0, lamp5, 5, 110, 140, MeterRow::noEncoding).following (11),
                MeterRow::lamp (0, ledB, 140, 140, MeterRow::noEncoding),
                MeterRow::strip (0, lamp5, 5, 160, 140, MeterRow::noEncoding),
                MeterRow::lamp (0, ledA, 190, 140, MeterRow::noEncoding),
                MeterRow::lamp (0, ledB, 220, 140, MeterRow::noEncoding).alwaysLit (0.4f).everyRefresh(),
            },
            { { 2, 3 }, { 5, 8 } },                 // own slider pairs, by control id
            { { 4, 6 } },                           // own button pairs
            { 3, 2, 0 },                            // linkable sliders, in pairing order
            { 10, 9 },                              // linkable buttons
            {
                { LampRule::switchState, ratio20, lampSwitch, LampRule::any },
                { LampRule::sliderValue, ratio12, lampSlider, LampRule::any },
                { LampRule::parameterValue, 7, lampParameter, LampRule::any },
            },
        };
        return table;
    }
};
} // namespace tessivar::test
