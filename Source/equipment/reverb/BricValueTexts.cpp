/*
 * Supplies the texts a reverb unit's display shows for each parameter value, and the numbers that
 * go with its wet/dry levels. The constant tables hold rows in value order, so a row's position is
 * its value, and inserting or removing one shifts every later value. Each accessor copies its
 * table once into a function-local static; makeList() does this for the plain texts, a loop for
 * the wet/dry rows, which also carry a number. wetDryDeviceValue() reads that same wet/dry list.
 */
#include "equipment/reverb/BricValueTexts.h"

namespace
{
// The rows exactly as the unit shows them, blanks included (VLF row 6 and the wet/dry rows
// "-2.5dB" to "-1.0dB" have no blank before the unit).
const char* const modulationValueToTextRows[] = {
    "Off", "Low", "1", "2", "3", "4", "5", "6", "7", "8", "9", "High",
};

// With no "Off" row in front, a digit sits at its own value: 3 shows "3", while in the modulation
// rows that text belongs to value 4.
const char* const diffusionValueToTextRows[] = {
    "Low", "1", "2", "3", "4", "5", "6", "7", "8", "9", "High",
};

const char* const densityValueToTextRows[] = {
    "Low", "1", "2", "3", "4", "5", "6", "7", "8", "9", "High",
};

// One decibel per row: value v shows v - 20, so 0 gives -20, 6 gives -14 and 20, the last, gives 0
// dB.
const char* const vlfValueToTextRows[] = {
    "-20 dB", "-19 dB", "-18 dB", "-17 dB", "-16 dB", "-15 dB", "-14dB", "-13 dB", "-12 dB", "-11 dB",
    "-10 dB", "-9 dB", "-8 dB", "-7 dB", "-6 dB", "-5 dB", "-4 dB", "-3 dB", "-2 dB", "-1 dB", "0 dB",
};

// Values 1 to 29 show their own number, padded to the five characters of "Small" and "Large". The
// blanks are part of the text, so a comparison with a bare "7" fails.
const char* const sizeValueToTextRows[] = {
    "Small", "  1  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  ", "  7  ", "  8  ", "  9  ", " 10  ",
    " 11  ", " 12  ", " 13  ", " 14  ", " 15  ", " 16  ", " 17  ", " 18  ", " 19  ", " 20  ", " 21  ",
    " 22  ", " 23  ", " 24  ", " 25  ", " 26  ", " 27  ", " 28  ", " 29  ", "Large",
};

// The step widens along the rows: 40 Hz up to 400Hz (value 8), 80 up to 800Hz (13), 200 up to
// 2000Hz (19), then 400 up to 22000Hz (69). Value 25 is six steps past 2000Hz and shows 4400Hz; 70
// is "Full".
const char* const rolloffValueToTextRows[] = {
    "80Hz", "120Hz", "160Hz", "200Hz", "240Hz", "280Hz", "320Hz", "360Hz", "400Hz", "480Hz", "560Hz", "640Hz",
    "720Hz", "800Hz", "1000Hz", "1200Hz", "1400Hz", "1600Hz", "1800Hz", "2000Hz", "2400Hz", "2800Hz",
    "3200Hz", "3600Hz", "4000Hz", "4400Hz", "4800Hz", "5200Hz", "5600Hz", "6000Hz", "6400Hz", "6800Hz",
    "7200Hz", "7600Hz", "8000Hz", "8400Hz", "8800Hz", "9200Hz", "9600Hz", "10000Hz", "10400Hz", "10800Hz",
    "11200Hz", "11600Hz", "12000Hz", "12400Hz", "12800Hz", "13200Hz", "13600Hz", "14000Hz", "14400Hz",
    "14800Hz", "15200Hz", "15600Hz", "16000Hz", "16400Hz", "16800Hz", "17200Hz", "17600Hz", "18000Hz",
    "18400Hz", "18800Hz", "19200Hz", "19600Hz", "20000Hz", "20400Hz", "20800Hz", "21200Hz", "21600Hz",
    "22000Hz", "Full",
};

const char* const earlySelectValueToTextRows[] = {
    "  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  ", "  6  ", "  7  ", "  8  ", "  9  ", " 10  ",
    " 11  ", " 12  ", " 13  ", " 14  ", " 15  ", " 16  ", " 17  ", " 18  ", " 19  ", " 20  ", " 21  ",
    " 22  ", " 23  ", " 24  ", " 25  ", " 26  ", " 27  ", " 28  ", " 29  ", " 30  ", " 31  ",
};

// Two ramps meet at value 20. Up to there the left number is the value and the right stays 20;
// beyond it the left stays 20 and the right is 40 - v, so value 25 shows "20 <> 15".
const char* const earlyReverbMixValueToTextRows[] = {
    "0 <> 20", "1 <> 20", "2 <> 20", "3 <> 20", "4 <> 20", "5 <> 20", "6 <> 20", "7 <> 20", "8 <> 20",
    "9 <> 20", "10 <> 20", "11 <> 20", "12 <> 20", "13 <> 20", "14 <> 20", "15 <> 20", "16 <> 20", "17 <> 20",
    "18 <> 20", "19 <> 20", "20 <> 20", "20 <> 19", "20 <> 18", "20 <> 17", "20 <> 16", "20 <> 15",
    "20 <> 14", "20 <> 13", "20 <> 12", "20 <> 11", "20 <> 10", "20 <> 9", "20 <> 8", "20 <> 7", "20 <> 6",
    "20 <> 5", "20 <> 4", "20 <> 3", "20 <> 2", "20 <> 1", "20 <> 0",
};

// After "Off" at 0, value v shows v - 21: 1 gives -20dB and 15, the last, gives -6dB.
const char* const delayLevelValueToTextRows[] = {
    "Off", "-20dB", "-19dB", "-18dB", "-17dB", "-16dB", "-15dB", "-14dB", "-13dB", "-12dB", "-11dB", "-10dB",
    "-9dB", "-8dB", "-7dB", "-6dB",
};

const char* const delayModValueToTextRows[] = {
    "Off", "Low", "1", "2", "3", "4", "5", "6", "7", "8", "9", "High",
};

// The step is 0.05 up to 2.00 X at value 36, then 0.10 up to 4.00 X at 56. Value 16 gives 0.20 +
// 16 * 0.05 = 1.00 X; value 40 gives 2.00 + 4 * 0.10 = 2.40 X.
const char* const lfRtMultValueToTextRows[] = {
    "0.20 X", "0.25 X", "0.30 X", "0.35 X", "0.40 X", "0.45 X", "0.50 X", "0.55 X", "0.60 X", "0.65 X",
    "0.70 X", "0.75 X", "0.80 X", "0.85 X", "0.90 X", "0.95 X", "1.00 X", "1.05 X", "1.10 X", "1.15 X",
    "1.20 X", "1.25 X", "1.30 X", "1.35 X", "1.40 X", "1.45 X", "1.50 X", "1.55 X", "1.60 X", "1.65 X",
    "1.70 X", "1.75 X", "1.80 X", "1.85 X", "1.90 X", "1.95 X", "2.00 X", "2.10 X", "2.20 X", "2.30 X",
    "2.40 X", "2.50 X", "2.60 X", "2.70 X", "2.80 X", "2.90 X", "3.00 X", "3.10 X", "3.20 X", "3.30 X",
    "3.40 X", "3.50 X", "3.60 X", "3.70 X", "3.80 X", "3.90 X", "4.00 X",
};

// These equal the first 27 rolloff rows, so a value shows the same frequency in both lists.
const char* const lfRtXoverValueToTextRows[] = {
    "80Hz", "120Hz", "160Hz", "200Hz", "240Hz", "280Hz", "320Hz", "360Hz", "400Hz", "480Hz", "560Hz", "640Hz",
    "720Hz", "800Hz", "1000Hz", "1200Hz", "1400Hz", "1600Hz", "1800Hz", "2000Hz", "2400Hz", "2800Hz",
    "3200Hz", "3600Hz", "4000Hz", "4400Hz", "4800Hz",
};

const char* const hfRtMultValueToTextRows[] = {
    "0.20 X", "0.25 X", "0.30 X", "0.35 X", "0.40 X", "0.45 X", "0.50 X", "0.55 X", "0.60 X", "0.65 X",
    "0.70 X", "0.75 X", "0.80 X", "0.85 X", "0.90 X", "0.95 X", "1.00 X",
};

// Up to 4000Hz (value 21) a value shows what rolloff shows three rows later. From there the step
// is 800 Hz, not 400: value 24 gives 4000 + 3 * 800 = 6400Hz.
const char* const hfRtXoverValueToTextRows[] = {
    "200Hz", "240Hz", "280Hz", "320Hz", "360Hz", "400Hz", "480Hz", "560Hz", "640Hz", "720Hz", "800Hz",
    "1000Hz", "1200Hz", "1400Hz", "1600Hz", "1800Hz", "2000Hz", "2400Hz", "2800Hz", "3200Hz", "3600Hz",
    "4000Hz", "4800Hz", "5600Hz", "6400Hz", "7200Hz", "8000Hz", "8800Hz", "9600Hz", "10400Hz", "11200Hz",
    "12000Hz", "12800Hz", "13600Hz", "14400Hz", "15200Hz", "16000Hz",
};

struct LevelRow
{
    const char* text;
    int deviceValue;
};

// The number is not the row index. Rows 1 to 55 rise by 1 dB and carry 2 * row - 1; from row 56
// the step is 0.5 dB and the number is row + 54. So "-20.0 dB", row 41, carries 81 and "-5.5 dB",
// row 56, carries 110.
const LevelRow wetDryMixRows[] = {
    { "Off", 0 }, { "-60.0 dB", 1 }, { "-59.0 dB", 3 }, { "-58.0 dB", 5 }, { "-57.0 dB", 7 },
    { "-56.0 dB", 9 }, { "-55.0 dB", 11 }, { "-54.0 dB", 13 }, { "-53.0 dB", 15 }, { "-52.0 dB", 17 },
    { "-51.0 dB", 19 }, { "-50.0 dB", 21 }, { "-49.0 dB", 23 }, { "-48.0 dB", 25 }, { "-47.0 dB", 27 },
    { "-46.0 dB", 29 }, { "-45.0 dB", 31 }, { "-44.0 dB", 33 }, { "-43.0 dB", 35 }, { "-42.0 dB", 37 },
    { "-41.0 dB", 39 }, { "-40.0 dB", 41 }, { "-39.0 dB", 43 }, { "-38.0 dB", 45 }, { "-37.0 dB", 47 },
    { "-36.0 dB", 49 }, { "-35.0 dB", 51 }, { "-34.0 dB", 53 }, { "-33.0 dB", 55 }, { "-32.0 dB", 57 },
    { "-31.0 dB", 59 }, { "-30.0 dB", 61 }, { "-29.0 dB", 63 }, { "-28.0 dB", 65 }, { "-27.0 dB", 67 },
    { "-26.0 dB", 69 }, { "-25.0 dB", 71 }, { "-24.0 dB", 73 }, { "-23.0 dB", 75 }, { "-22.0 dB", 77 },
    { "-21.0 dB", 79 }, { "-20.0 dB", 81 }, { "-19.0 dB", 83 }, { "-18.0 dB", 85 }, { "-17.0 dB", 87 },
    { "-16.0 dB", 89 }, { "-15.0 dB", 91 }, { "-14.0 dB", 93 }, { "-13.0 dB", 95 }, { "-12.0 dB", 97 },
    { "-11.0 dB", 99 }, { "-10.0 dB", 101 }, { "-9.0 dB", 103 }, { "-8.0 dB", 105 }, { "-7.0 dB", 107 },
    { "-6.0 dB", 109 }, { "-5.5 dB", 110 }, { "-5.0 dB", 111 }, { "-4.5 dB", 112 }, { "-4.0 dB", 113 },
    { "-3.5 dB", 114 }, { "-3.0 dB", 115 }, { "-2.5dB", 116 }, { "-2.0dB", 117 }, { "-1.5dB", 118 },
    { "-1.0dB", 119 }, { "-0.5 dB", 120 }, { "Full", 121 },
};

// Taking the array by reference lets the compiler deduce N, so the list's length follows the
// table. The juce::String constructor used here expects plain ASCII, so rows must stay within it.
template <std::size_t N>
BricTextList makeList (const char* const (&rows)[N])
{
    return BricTextList (std::begin (rows), std::end (rows));
}
} // namespace

const BricTextList& modulationValueToText()
{
    static const BricTextList list = makeList (modulationValueToTextRows);
    return list;
}

const BricTextList& diffusionValueToText()
{
    static const BricTextList list = makeList (diffusionValueToTextRows);
    return list;
}

const BricTextList& densityValueToText()
{
    static const BricTextList list = makeList (densityValueToTextRows);
    return list;
}

const BricTextList& vlfValueToText()
{
    static const BricTextList list = makeList (vlfValueToTextRows);
    return list;
}

const BricTextList& sizeValueToText()
{
    static const BricTextList list = makeList (sizeValueToTextRows);
    return list;
}

const BricTextList& rolloffValueToText()
{
    static const BricTextList list = makeList (rolloffValueToTextRows);
    return list;
}

const BricTextList& earlySelectValueToText()
{
    static const BricTextList list = makeList (earlySelectValueToTextRows);
    return list;
}

const BricTextList& earlyReverbMixValueToText()
{
    static const BricTextList list = makeList (earlyReverbMixValueToTextRows);
    return list;
}

const BricTextList& delayLevelValueToText()
{
    static const BricTextList list = makeList (delayLevelValueToTextRows);
    return list;
}

const BricTextList& delayModValueToText()
{
    static const BricTextList list = makeList (delayModValueToTextRows);
    return list;
}

const BricTextList& lfRtMultValueToText()
{
    static const BricTextList list = makeList (lfRtMultValueToTextRows);
    return list;
}

const BricTextList& lfRtXoverValueToText()
{
    static const BricTextList list = makeList (lfRtXoverValueToTextRows);
    return list;
}

const BricTextList& hfRtMultValueToText()
{
    static const BricTextList list = makeList (hfRtMultValueToTextRows);
    return list;
}

const BricTextList& hfRtXoverValueToText()
{
    static const BricTextList list = makeList (hfRtXoverValueToTextRows);
    return list;
}

const std::vector<BricLevel>& wetDryMixValueToText()
{
    static const std::vector<BricLevel> list = [] {
        std::vector<BricLevel> l;
        for (const auto& row : wetDryMixRows)
            l.push_back ({ row.text, row.deviceValue });
        return l;
    }();
    return list;
}

int wetDryDeviceValue (int index)
{
    const auto& list = wetDryMixValueToText();
    // The last row is 67, so 67 gives 121 while 68 and -1 come back unchanged.
    if (index >= 0 && (std::size_t) index < list.size())
        return list[(std::size_t) index].deviceValue;
    return index;
}
