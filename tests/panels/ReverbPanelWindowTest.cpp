// The reverb panel in a real window on a real X display (Xvfb with a window manager, started by
// tools/run-tests.sh's window check): its knobs, texts and buttons at the defaults and after a
// factory program is chosen, left as screenshots in the window-check folder. Skipped when no
// test display is set.
#include <gtest/gtest.h>

#include "equipment/reverb/BRIC_M7.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/WindowDisplay.h"
#include "processor/MainProcessor.h"
#include "session/Equip.h"

using namespace tessivar::test;

TEST (ReverbPanelWindowTest, ShowsTheDefaultsAndAChosenProgram)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    installTestArtwork();
    keepWebServiceLocal();
    MainProcessor processor (juce::PluginHostType::UnknownHost);
    ScriptedMenuRunner runner;
    auto panel = EquipComp::create<BRIC_M7> (processor.getPanelContext(), Equip::create (461, "BRIC_M7", "BRIC_M7_1", 0));
    panel->setName ("Reverb");
    panel->setBounds (40, 40, 960, 345);
    panel->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    panel->setVisible (true);
    panel->toFront (true);
    ASSERT_TRUE (pumpUntil ([&] { return panel->isShowing(); }, 5000));
    pumpUntil ([] { return false; }, 300);
    EXPECT_TRUE (saveScreen ("reverb-defaults"));

    runner.script (213);   // "Europa" under "Spaces"
    panel->getMenuButton (BRIC_M7::factoryPresetControl)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return panel->getStoredParam ("Factory Preset") == 212; }, 3000));
    pumpUntil ([] { return false; }, 300);
    EXPECT_EQ (panel->getMenuButton (BRIC_M7::factoryPresetControl)->getButtonText(), "Spaces: Europa ");
    EXPECT_TRUE (saveScreen ("reverb-europa"));
    panel->removeFromDesktop();
}
