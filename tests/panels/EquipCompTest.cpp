// The panel base: drawing, the indicator refresh, linking of its own control pairs and the
// model's elements of the preset files.
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ServerSession.h"
#include "panels/EquipComp.h"
#include "panels/PanelTexts.h"
#include "panels/PresetStore.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"
#include "settings/Paths.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tessivar::test;

namespace
{
/** A model panel with one slider pair and one button pair, the buttons bound to two host
    parameters of UA_1176_1 ("Ratio 20" and "Ratio 12"), and a count of meter refreshes. */
struct PairPanel : EquipComp
{
    // Mimics a real model panel: ranges and attachments are set up first, and the pairs are
    // registered last. Registering a pair links nothing by itself, since the tests call setLink to
    // choose the mode.
    PairPanel (const PanelContext& c, std::shared_ptr<Equip> e) : EquipComp (c, std::move (e), "TEST_MODEL/plate.png")
    {
        // Both sliders share the range 0 to 10, which the clipping step of the slider test relies
        // on.
        for (auto* slider : { &left, &right })
            slider->setRange (0.0, 10.0);
        // Index 5 is read below, so more than five parameters are needed. With no store or a
        // shorter list the buttons stay unattached and the panel can still be built.
        if (auto* store = getParameterStore(); store != nullptr && getUnitParams().size() > 5)
        {
            leftAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                *store, getUnitParams()[4]->paramID, leftButton);
            rightAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                *store, getUnitParams()[5]->paramID, rightButton);
        }
        linkedSliders.push_back ({ &left, &right, 0.0f });
        linkedButtons.push_back ({ &leftButton, &rightButton });
    }

    void updateIndicators() override { ++refreshes; }

    juce::Slider left, right;
    juce::ToggleButton leftButton, rightButton;
    // Declared after the buttons so that they are destroyed before them: an attachment removes its
    // listener from its button when it goes.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> leftAttachment, rightAttachment;
    int refreshes = 0;
};

// Runs the message loop on the test's thread for the given time, so that timers and queued updates
// get their turn before the next check.
void pump (int ms = 40) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

std::unique_ptr<MainProcessor> makeProcessor()
{
    // Has to come before the construction below, so that the processor starts with this already in
    // effect.
    keepWebServiceLocal();
    return std::make_unique<MainProcessor> (juce::PluginHostType::UnknownHost);
}

// Creates the folder first, because replaceWithText does not create missing parent folders. JUCE
// writes the line breaks of the text as CR LF by default.
juce::File writeFile (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}
} // namespace

// Absolute and relative linking of one slider pair, unlinking and a mode that links nothing.
TEST (EquipCompTest, LinkedSlidersFollowEachOtherByMode)
{
    // Declared before the panel and so destroyed after it, which keeps the parameter store alive
    // for the panel's attachments.
    auto processor = makeProcessor();
    auto unit = Equip::create (11, "UA_1176", "UA_1176_1", 0);
    auto panel = EquipComp::create<PairPanel> (processor->getPanelContext(), unit);
    auto& a = panel->left;
    auto& b = panel->right;
    // The synchronous notification runs the slider's listeners inside setValue, as a user's drag
    // would, so a linked partner can react before the call returns.
    auto move = [] (juce::Slider& s, double v) { s.setValue (v, juce::sendNotificationSync); };

    struct Step
    {
        const char* name;
        std::function<void()> act;
        double first, second;
    };
    // The steps build on each other, so their order matters. Relative linking starts at 3 / 7, an
    // offset of 4: the first at 5 gives 9, the second at 6 gives 2. The first at 8 would need 12,
    // the second stops at 10, and the first returns to 6. After mode 0 the values are 1 / 10, so
    // linking again takes an offset of 9 and 0.5 gives 9.5.
    const Step steps[] = {
        { "unlinked 3 / 7", [&] { move (a, 3.0); move (b, 7.0); }, 3.0, 7.0 },
        { "absolute pulls the second", [&] { panel->setLink (2); }, 3.0, 3.0 },
        { "absolute, first to 5", [&] { move (a, 5.0); }, 5.0, 5.0 },
        { "absolute, second to 2", [&] { move (b, 2.0); }, 2.0, 2.0 },
        { "none detaches", [&] { panel->setLink (1); move (a, 3.0); move (b, 7.0); }, 3.0, 7.0 },
        { "relative keeps both", [&] { panel->setLink (3); }, 3.0, 7.0 },
        { "relative, first to 5", [&] { move (a, 5.0); }, 5.0, 9.0 },
        { "relative, second to 6", [&] { move (b, 6.0); }, 2.0, 6.0 },
        // The second stops at its limit, and its own change brings the first back by the offset.
        { "relative, the range clips", [&] { move (a, 8.0); }, 6.0, 10.0 },
        { "0 only stores", [&] { panel->setLink (0); move (a, 1.0); }, 1.0, 10.0 },
        { "relative again takes a new offset", [&] { panel->setLink (3); move (a, 0.5); }, 0.5, 9.5 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        // Lets anything still queued run, so that a late echo between the two sliders would show
        // up in the values.
        pump();
        EXPECT_DOUBLE_EQ (a.getValue(), step.first);
        EXPECT_DOUBLE_EQ (b.getValue(), step.second);
    }
    EXPECT_EQ (panel->getLinkMode(), 3);
}

// Linked buttons copy their state at once, and the partner's host parameter follows.
TEST (EquipCompTest, LinkedButtonsCopyTheirStateAndThePartnersParameterFollows)
{
    auto processor = makeProcessor();
    auto unit = Equip::create (11, "UA_1176", "UA_1176_1", 0);
    auto panel = EquipComp::create<PairPanel> (processor->getPanelContext(), unit);
    // Indices 4 and 5 are the same ones the panel's constructor binds, so these are the parameters
    // behind the left and right button.
    const auto& params = processor->getParameterRegistry().getEquipParams ("UA_1176_1");
    auto* firstParam = params[4];
    auto* secondParam = params[5];
    // The pair starts in opposite states; otherwise the first step could not show that linking
    // copies the first button to the second.
    firstParam->setValueNotifyingHost (1.0f);
    secondParam->setValueNotifyingHost (0.0f);
    pump();
    ASSERT_TRUE (panel->leftButton.getToggleState());
    ASSERT_FALSE (panel->rightButton.getToggleState());
    // Sets a definite state instead of toggling, and notifies synchronously so that the attachment
    // passes the change on to the host parameter.
    auto click = [] (juce::Button& b, bool on) { b.setToggleState (on, juce::sendNotificationSync); };

    struct Step
    {
        const char* name;
        std::function<void()> act;
        bool first, second;
    };
    // Each row starts from the state the previous one left. The last row begins at on / off:
    // linking again turns the second on, and then both parameters are written as 0, so both
    // buttons must end off.
    const Step steps[] = {
        { "linking copies the first", [&] { panel->setLink (2); }, true, true },
        { "the second turned off", [&] { click (panel->rightButton, false); }, false, false },
        { "the first turned on", [&] { click (panel->leftButton, true); }, true, true },
        { "relative acts alike", [&] { panel->setLink (3); click (panel->leftButton, false); }, false, false },
        { "none detaches", [&] { panel->setLink (1); click (panel->leftButton, true); }, true, false },
        { "parameter automation reaches the partner", [&] { panel->setLink (2); secondParam->setValueNotifyingHost (0.0f); firstParam->setValueNotifyingHost (0.0f); }, false, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        pump();
        EXPECT_EQ (panel->leftButton.getToggleState(), step.first);
        EXPECT_EQ (panel->rightButton.getToggleState(), step.second);
        // Host values are normalised, so above 0.5 counts as on. Checking the parameters as well
        // as the buttons catches a partner that changes only on screen.
        EXPECT_EQ (firstParam->getValue() > 0.5f, step.first);
        EXPECT_EQ (secondParam->getValue() > 0.5f, step.second);
    }
}

// The 30 ms refresh runs only for a unit with indicator values, never for a model that opts out.
TEST (EquipCompTest, IndicatorRefreshRunsOnlyWithIndicatorValues)
{
    auto processor = makeProcessor();
    struct Case
    {
        const char* model;
        const char* key;
        int indicators;
        bool refreshes;
    };
    // The last row has four indicator values and still expects no refresh, so the count alone does
    // not decide it; the model matters too.
    const Case cases[] = {
        { "UA_1176", "UA_1176_1", 2, true },
        { "UA_1176", "UA_1176_2", 0, false },
        { "BRIC_M7", "BRIC_M7_1", 4, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto panel = EquipComp::create<PairPanel> (processor->getPanelContext(), Equip::create (20, c.model, c.key, c.indicators));
        EXPECT_EQ (panel->isTimerRunning (EquipComp::indicatorTimerId), c.refreshes);
        if (c.refreshes)
        {
            // Three refreshes need only about 90 ms. The limit of 3000 ms allows for a slow
            // machine and is not waited out once the count is reached.
            EXPECT_TRUE (pumpUntil ([&] { return panel->refreshes >= 3; }, 3000));
        }
        else
        {
            // About eight periods of 30 ms, long enough for a wrongly started timer to be noticed.
            pump (250);
            EXPECT_EQ (panel->refreshes, 0);
        }
    }
}

// The background unscaled at (0, 0) and a one-pixel black frame; a missing image leaves the frame.
TEST (EquipCompTest, PaintDrawsTheBackgroundAndABlackFrame)
{
    // Smaller than the 100 x 70 panel below, so that scaling or tiling of the image would show in
    // the pixels.
    juce::Image plate (juce::Image::ARGB, 80, 50, true);
    {
        juce::Graphics g (plate);
        g.fillAll (juce::Colour (0xff3060a0));
        g.setColour (juce::Colour (0xffe0c040));
        // Covers x 10 to 39 and y 10 to 29, so the pixels (10, 10) and (39, 29) checked later are
        // its first and last corners.
        g.fillRect (10, 10, 30, 20);
        g.setColour (juce::Colours::white);
        g.drawText ("PLATE", 40, 30, 40, 20, juce::Justification::centred);
    }
    const auto file = Paths::getMachineLibraryFolder().getChildFile (equipmentFiles + "TEST_MODEL/plate.png");
    // The block that follows closes the stream at its end, so the PNG is complete on disk before
    // the panel loads it.
    file.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (plate, out));
    }

    // Has no unit and an empty context: drawing must work from the image path alone.
    struct Plain : EquipComp
    {
        Plain (const juce::String& image) : EquipComp ({}, nullptr, image) {}
    };
    auto panel = EquipComp::create<Plain> ("TEST_MODEL/plate.png");
    ASSERT_TRUE (panel->getBackground().isValid());
    panel->setSize (100, 70);
    const auto shot = snapshotToPng (*panel, "EquipCompTest_Paint");

    const auto black = juce::Colours::black.getARGB();
    // The four corners and one point on each side; the last column is 99 and the last row 69.
    for (auto [x, y] : { std::pair { 0, 0 }, { 99, 0 }, { 0, 69 }, { 99, 69 }, { 50, 0 }, { 0, 35 }, { 99, 35 }, { 50, 69 } })
        EXPECT_EQ (shot.getPixelAt (x, y).getARGB(), black) << x << ", " << y;
    EXPECT_EQ (shot.getPixelAt (1, 1).getARGB(), 0xff3060a0u) << "unscaled, at (0, 0)";
    EXPECT_EQ (shot.getPixelAt (10, 10).getARGB(), 0xffe0c040u);
    EXPECT_EQ (shot.getPixelAt (39, 29).getARGB(), 0xffe0c040u);
    // Compared with the source image and not a fixed colour, because this pixel lies in the area
    // of the text.
    EXPECT_EQ (shot.getPixelAt (40, 30).getARGB(), plate.getPixelAt (40, 30).getARGB());
    EXPECT_EQ (shot.getPixelAt (85, 60).getAlpha(), 0) << "nothing beyond the image";

    auto bare = EquipComp::create<Plain> ("TEST_MODEL/missing.png");
    EXPECT_FALSE (bare->getBackground().isValid());
    bare->setSize (40, 30);
    const auto frameOnly = snapshotToPng (*bare, "EquipCompTest_PaintWithoutImage");
    EXPECT_EQ (frameOnly.getPixelAt (0, 0).getARGB(), black);
    EXPECT_EQ (frameOnly.getPixelAt (20, 15).getAlpha(), 0);
}

// The model's elements of both files: matched by "name", "Equipment" in any letter case; a user
// file without the model gains an "Equip" element in memory and its bytes stay unchanged.
TEST (EquipCompTest, PresetElementsOfTheModel)
{
    // createTempFile only picks an unused name, so the folder has to be created separately.
    const auto folder = juce::File::createTempFile ("presets");
    folder.createDirectory();
    struct Case
    {
        const char* name;
        const char* text;    // nullptr: no file
        bool factoryFound, userFound, userAdded;
    };
    // The fourth row has the branch but only another model, so just the user side gains an
    // element. In the fifth, the lower-case name of X does not match and Y does, whatever its tag.
    // Without an Equipment branch nothing is added.
    const Case cases[] = {
        { "no file", nullptr, false, false, false },
        { "not XML", "<Top><Equip", false, false, false },
        { "no Equipment", "<Top><Racks/></Top>", false, false, false },
        { "lower-case branch without the model", "<Top><equipment><Equip name=\"LA2A\"/></equipment></Top>", false, true, true },
        { "any tag, exact name", "<Top><EQUIPMENT><X name=\"ua_1176\"/><Y name=\"UA_1176\"><Preset name=\"p\"/></Y></EQUIPMENT></Top>", true, true, false },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A folder of its own for each case: stores are shared per pair of files, so reused paths
        // could return the previous case's store.
        const auto dir = folder.getChildFile (juce::String (index++));
        const auto factoryFile = dir.getChildFile ("factory.xml");
        const auto userFile = dir.getChildFile ("user.xml");
        if (c.text != nullptr)
        {
            writeFile (factoryFile, c.text);
            writeFile (userFile, c.text);
        }
        juce::MemoryBlock before;
        userFile.loadFileAsData (before);

        auto store = PresetStore::forFiles (factoryFile, userFile);
        EXPECT_EQ (PresetStore::forFiles (factoryFile, userFile), store) << "one store per pair of files";
        // Held while the raw element pointers are in use. It is declared after the store, so it is
        // released before the store pointer goes.
        const juce::ScopedLock sl (store->getLock());
        auto* factory = store->findUnitPresets (PresetStore::factory, "UA_1176");
        auto* user = store->findUnitPresets (PresetStore::user, "UA_1176");
        EXPECT_EQ (factory != nullptr, c.factoryFound);
        EXPECT_EQ (user != nullptr, c.userFound);
        if (user != nullptr)
        {
            EXPECT_EQ (user->getStringAttribute ("name"), "UA_1176");
            // An added element has the standard tag and no children. The one found in the last
            // case has the tag Y and a Preset child, so it counts as existing.
            EXPECT_EQ (user->getTagName() == PanelText::presetModel && user->getNumChildElements() == 0, c.userAdded);
            EXPECT_EQ (store->findUnitPresets (PresetStore::user, "UA_1176"), user) << "added once";
        }
        juce::MemoryBlock after;
        userFile.loadFileAsData (after);
        EXPECT_EQ (before.toBase64Encoding(), after.toBase64Encoding()) << "the file is not written";
    }
    folder.deleteRecursively();
}

// Panels take their elements from the default files' one store: two units of a model share them.
TEST (EquipCompTest, PanelsShareTheDefaultPresetStore)
{
    // Both files are written before the processor and the panels exist, so that whichever of them
    // loads the presets first finds this content.
    writeFile (Paths::getFactoryPresetsFile(), "<Top><Equipment><Equip name=\"UA_1176\"><Preset name=\"Warm\"/></Equip></Equipment></Top>");
    // Uses CR LF throughout, matching what replaceWithText writes, so the text read back at the
    // end can be compared exactly.
    const auto userText = juce::String ("<Top>\r\n  <EQUIPMENT/>\r\n</Top>\r\n");
    writeFile (Paths::getUserPresetsFile(), userText);
    auto processor = makeProcessor();

    auto first = EquipComp::create<PairPanel> (processor->getPanelContext(), Equip::create (11, "UA_1176", "UA_1176_1", 0));
    // Another unit number and key but the same model, which is what the preset elements are looked
    // up by.
    auto second = EquipComp::create<PairPanel> (processor->getPanelContext(), Equip::create (12, "UA_1176", "UA_1176_2", 0));
    EXPECT_EQ (first->getPresetStore(), second->getPresetStore());
    ASSERT_NE (first->getFactoryUnitPresets(), nullptr);
    EXPECT_EQ (first->getFactoryUnitPresets()->getChildElement (0)->getStringAttribute ("name"), "Warm");
    ASSERT_NE (first->getUserUnitPresets(), nullptr);
    // The user file has only an empty branch, so this element was added in memory. Equal pointers
    // show that the second panel got the same one and not a second addition.
    EXPECT_EQ (first->getUserUnitPresets(), second->getUserUnitPresets());
    EXPECT_EQ (first->getUserUnitPresets()->getTagName(), "Equip");
    EXPECT_EQ (Paths::getUserPresetsFile().loadFileAsString(), userText);
}
