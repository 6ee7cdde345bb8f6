// The user settings file: defaults, the two layouts it reads, validation, the lookup tables,
// saving from several threads and instances, and the password, which reaches the file only where
// no secret store can take it.
#include "helpers/LogCapture.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/SettingsFixture.h"
#include "settings/ServiceConfig.h"
#include "settings/SettingsTexts.h"
#include "settings/UserSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

using tessivar::test::LogCapture;
using tessivar::test::NoSecretService;
using tessivar::test::PrivateSecretService;

namespace
{
// Captured log lines begin with a space before the message text, so it is added here to make the
// two comparable.
juce::String logLine (const char* text)
{
    return juce::String (" ") + text;
}

// The attributes of a file made from defaults, in the order they are written: 22 keys. A new
// default key has to be added here, and the counts of 22 and 20 further down change with it.
const juce::StringArray keysInOrder { "email", "resId", "delaySize", "codecConfig", "password", "server",
                                      "format", "setServerAddr", "serverAddr", "serverPort", "logToFile",
                                      "timeLeftWarningSec", "autoProcessAfterUpload", "logFileName",
                                      "offlineSampleRate", "connDelayMs", "showTooltips", "demoMode",
                                      "enableIdleTimeout", "userTimeout", "cleanShutdown", "watchAudioAlert" };

// Adds nothing of its own; the helpers that wipe, write and read the user file come from the
// shared fixture.
class UserSettingsTest : public tessivar::test::SettingsFixture
{
};
} // namespace

// The file is read while the settings object still exists, so it is the constructor that must have
// written it and not a save at the end of its life.
TEST_F (UserSettingsTest, NoFileGivesDefaultsWrittenAtOnceForTheOwnerOnly)
{
    LogCapture log;
    UserSettings settings;

    EXPECT_EQ (log.count (logLine (SettingsTexts::createdFromDefaults)), 1);
    const auto xml = readUserFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "user");
    // Stops the test on a wrong count, since both children are then taken by index.
    ASSERT_EQ (xml->getNumChildElements(), 2);

    const auto* s = xml->getChildElement (0);
    EXPECT_EQ (s->getTagName(), "settings");
    EXPECT_EQ (attributeNames (*s), keysInOrder);
    const auto service = ServiceConfig::defaults();
    // Only part of the keys is compared by value; the order check above already proves that the
    // others are present. The address and the log path are computed, because they depend on the
    // service defaults and on the desktop folder.
    const std::pair<const char*, juce::String> values[] = {
        { "delaySize", "6" },           { "codecConfig", "1" },    { "password", "" },        { "server", "0" },
        { "format", "11" },             { "setServerAddr", "no" }, { "serverPort", "47300" }, { "serverAddr", service.maker.address },
        { "offlineSampleRate", "48000" }, { "userTimeout", "3" },  { "connDelayMs", "0" },   { "enableIdleTimeout", "yes" },
        { "logFileName", Paths::getDesktopFolder().getChildFile ("Morlade.txt").getFullPathName() },
    };
    for (const auto& [key, value] : values)
        EXPECT_EQ (s->getStringAttribute (key), value) << key;

    const auto* listings = xml->getChildElement (1);
    EXPECT_EQ (listings->getTagName(), "serverListings");
    ASSERT_EQ (listings->getNumChildElements(), 2);
    // The list starts with two entries, the maker and the first partner, even though the service
    // defaults hold more partners than that.
    const juce::String expected[2][4] = {
        { service.maker.name, service.maker.address, "47300", "lynx_aurora_n" },
        { service.partners[0].name, service.partners[0].address, "47300", "focusrite" },
    };
    for (int i = 0; i < 2; ++i)
    {
        const auto* e = listings->getChildElement (i);
        EXPECT_EQ (e->getTagName(), "ServerInfo");
        EXPECT_EQ (attributeNames (*e), juce::StringArray ({ "name", "ipAddr", "port", "converter" }));
        // Reading by position is sound here because the names and their order were checked just
        // before.
        for (int a = 0; a < 4; ++a)
            EXPECT_EQ (e->getStringAttribute (e->getAttributeName (a)), expected[i][a]);
    }

    const auto text = userFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // With each CR LF pair taken out, a line feed that remains must have stood alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
    // Octal 0600 is read and write for the owner and nothing for anyone else. It matters because
    // this file can hold the password as plain Base64 text.
    EXPECT_EQ (fileMode (userFile()), 0600);
}

// Each row puts one stored text in place, loads it, and then checks three results: the log line
// that names the classification, the tree in memory, and the files left on disk.
TEST_F (UserSettingsTest, ClassifiesTheStoredFile)
{
    struct Case
    {
        const char* name;
        const char* text;
        const char* logged;
        bool keepsSettings;   // the stored email survives
        bool writesPresets;
        bool keepsOtherChild; // "serverData" survives
    };
    // A user root counts as current only if it has both settings and serverListings, in whatever
    // letter case. A bare settings root is the older layout and is converted. Everything else,
    // including a user root that lacks one of the two, is replaced by defaults, and its email is
    // lost.
    const Case cases[] = {
        { "current layout",
          "<user><settings email=\"kept@x.org\"/><serverListings/><serverData watch=\"1\"/></user>",
          SettingsTexts::usingLatest, true, false, true },
        { "current layout, other letter case",
          "<USER><Settings email=\"kept@x.org\"/><SERVERLISTINGS/><serverData/></USER>",
          SettingsTexts::usingLatest, true, false, true },
        { "user without serverListings", "<user><settings email=\"kept@x.org\"/></user>",
          SettingsTexts::createdFromDefaults, false, false, false },
        { "user without settings", "<user><serverListings/></user>", SettingsTexts::createdFromDefaults, false, false, false },
        { "older layout with presets",
          "<settings email=\"kept@x.org\"><UserPresets version=\"2\"><preset name=\"a\"/><preset name=\"b\"/></UserPresets></settings>",
          SettingsTexts::migrated, true, true, false },
        { "older layout without presets", "<Settings email=\"kept@x.org\"/>", SettingsTexts::migrated, true, false, false },
        { "other root", "<preferences email=\"kept@x.org\"/>", SettingsTexts::createdFromDefaults, false, false, false },
        { "malformed", "<user><settings email=\"kept@x.org\"", SettingsTexts::createdFromDefaults, false, false, false },
        { "empty file", "", SettingsTexts::createdFromDefaults, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Without this, a presets file left by an earlier row would still be there when a later
        // row expects none.
        wipe();
        writeUserFile (c.text);
        LogCapture log;
        {
            // The object lives in its own block, so that the file is examined after its destructor
            // has run.
            UserSettings settings;
            EXPECT_EQ (log.count (logLine (c.logged)), 1);
            EXPECT_EQ (settings.getSetting ("email").toString(), c.keepsSettings ? "kept@x.org" : "");
            EXPECT_TRUE (settings.settingsTree.isValid());
            // Defaults give all 22 keys. A kept or migrated file starts with its email alone and
            // gains the other 19 validated keys, which makes 20.
            EXPECT_EQ (settings.settingsTree.getNumProperties(), c.keepsSettings ? 20 : 22)
                << "a kept file gets the twenty validated keys, no resId or codecConfig";
        }

        const auto xml = readUserFile();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "user");
        ASSERT_NE (xml->getChildByName ("settings"), nullptr);
        // Migration takes the presets out of the settings element; they must not remain in both
        // places.
        EXPECT_EQ (xml->getChildByName ("settings")->getChildByName ("UserPresets"), nullptr);
        ASSERT_NE (xml->getChildByName ("serverListings"), nullptr);
        EXPECT_EQ (xml->getChildByName ("serverData") != nullptr, c.keepsOtherChild);
        if (! c.keepsOtherChild && ! juce::String (c.text).containsIgnoreCase ("<user"))
        {
            EXPECT_EQ (xml->getChildByName ("serverListings")->getNumChildElements(), 2) << "the built-in pair";
        }

        EXPECT_EQ (presetsFile().existsAsFile(), c.writesPresets);
        if (c.writesPresets)
        {
            const auto presets = juce::parseXML (presetsFile());
            ASSERT_NE (presets, nullptr);
            // The element moved to the presets file gets a new tag name, while its version and its
            // children, in their order, are carried over.
            EXPECT_EQ (presets->getTagName(), "EquipPresets");
            EXPECT_EQ (presets->getStringAttribute ("version"), "2");
            ASSERT_EQ (presets->getNumChildElements(), 2);
            EXPECT_EQ (presets->getChildElement (1)->getStringAttribute ("name"), "b");
        }
    }
}

// Three keys are stored, and 17 are appended behind them, giving 20. Stored keys keep their
// places, and the appended ones follow the validation order, which differs from the order of a
// default file: server comes before delaySize here.
TEST_F (UserSettingsTest, AddsOnlyTheMissingValidatedKeysInValidationOrder)
{
    writeUserFile ("<user><settings format=\"3\" watchAudioAlert=\"yes\" userTimeout=\"abc\"/><serverListings/></user>");
    {
        UserSettings settings;
    }
    const auto xml = readUserFile();
    ASSERT_NE (xml, nullptr);
    const auto names = attributeNames (*xml->getChildByName ("settings"));
    const juce::StringArray expected { "format", "watchAudioAlert", "userTimeout", "email", "password", "server",
                                       "delaySize", "setServerAddr", "serverAddr", "serverPort", "logToFile",
                                       "timeLeftWarningSec", "autoProcessAfterUpload", "offlineSampleRate",
                                       "connDelayMs", "showTooltips", "logFileName", "demoMode",
                                       "enableIdleTimeout", "cleanShutdown" };
    EXPECT_EQ (names, expected);
    const auto* s = xml->getChildByName ("settings");
    EXPECT_EQ (s->getStringAttribute ("format"), "3") << "present values stay as they are";
    // Validation fills gaps and does not correct values. Text without a number stays in the file
    // and is dealt with when the timeout is read.
    EXPECT_EQ (s->getStringAttribute ("userTimeout"), "abc");
}

// A folder with the file's name can neither be read as settings nor be replaced by a file. The
// object must still work from memory with default values, and the folder must be left alone.
TEST_F (UserSettingsTest, AFolderInPlaceOfTheFileFallsBackToDefaultsAndReportsTheFailedWrite)
{
    ASSERT_TRUE (userFile().createDirectory());
    LogCapture log;
    UserSettings settings;
    EXPECT_EQ (log.count (logLine (SettingsTexts::createdFromDefaults)), 1);
    // At least one and not exactly one, because each further attempt to save may report the
    // failure again.
    EXPECT_GE (log.count (logLine (SettingsTexts::writeFailed)), 1);
    EXPECT_EQ (settings.getSetting ("format").toString(), "11");
    EXPECT_TRUE (userFile().isDirectory());
}

// The first instance exists only to write the file. The second loads it, and values that come from
// XML attributes are strings, so callers have to convert them: "6" becomes 6, which the delay
// table turns into 1800 ms.
TEST_F (UserSettingsTest, ValuesReadBackAsText)
{
    {
        UserSettings first;
    }
    UserSettings second;
    const auto delay = second.getSetting ("delaySize");
    EXPECT_TRUE (delay.isString());
    EXPECT_EQ (delay.toString(), "6");
    EXPECT_EQ (UserSettings::getDelayMs (delay.toString().getIntValue()), 1800.0);
}

TEST_F (UserSettingsTest, FormatTable)
{
    struct Case
    {
        const char* stored;
        double rate;
        CodecType type;
        CodecBitDepth depth;
        CodecBitRate bitRate;
    };
    // Numbers 1 to 4 are 24-bit FLAC at 44100, 48000, 88200 and 96000, and 5 to 8 repeat those
    // rates with 16 bits. Numbers 9 to 11 are Opus at 48000 with falling bit rates. Whatever lies
    // outside, or is no number, gives the same result as 2.
    const Case cases[] = {
        { "1", 44100, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { "2", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { "3", 88200, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { "4", 96000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { "5", 44100, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { "6", 48000, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
        { "7", 88200, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { "8", 96000, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
        { "9", 48000, OPUS, BIT_DEPTH_24, BIT_RATE_512K },     { "10", 48000, OPUS, BIT_DEPTH_24, BIT_RATE_256K },
        { "11", 48000, OPUS, BIT_DEPTH_24, BIT_RATE_128K },    { "0", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { "12", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { "-3", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
        { "abc", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { "", 48000, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
    };

    UserSettings settings;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        settings.setSetting ("format", c.stored);
        // Fresh variables in each pass, so that an output which getFormat() failed to set cannot
        // pass with the value of the previous row.
        double rate = 0;
        CodecType type {};
        CodecBitDepth depth {};
        CodecBitRate bitRate {};
        settings.getFormat (rate, type, depth, bitRate);
        EXPECT_EQ (rate, c.rate);
        EXPECT_EQ (type, c.type);
        EXPECT_EQ (depth, c.depth);
        EXPECT_EQ (bitRate, c.bitRate);
    }
}

// A value outside 1 to 7 is not moved to the nearest entry but gets the fallback of 1200 ms, the
// same as entry 5: 8 gives 1200, not 2500.
TEST_F (UserSettingsTest, DelayTable)
{
    const std::pair<int, double> cases[] = { { 1, 150 },  { 2, 340 },  { 3, 600 },  { 4, 1000 }, { 5, 1200 }, { 6, 1800 },
                                             { 7, 2500 }, { 0, 1200 }, { 8, 1200 }, { -1, 1200 }, { 1000000, 1200 } };
    for (const auto& [value, ms] : cases)
        EXPECT_EQ (UserSettings::getDelayMs (value), ms) << value;
}

// The setting counts steps of five minutes from 1 to 6, and one step is 300000 ms. A stored "7" is
// cut to 6 and gives 1800000 ms, which is thirty minutes; "0", negative numbers and text without a
// number give one step.
TEST_F (UserSettingsTest, UserTimeoutIsClampedToFiveToThirtyMinutes)
{
    // Both kinds of value occur: strings as loaded from the file and integers as set by code. The
    // number of seventeen digits does not fit in 32 bits and must end at the upper limit, not wrap
    // round to a small or negative one.
    const std::pair<juce::var, int> cases[] = {
        { "3", 3 },   { "1", 1 },  { "6", 6 },   { "0", 1 }, { "-4", 1 }, { "7", 6 }, { "99999999999999999", 6 },
        { "abc", 1 }, { "", 1 },   { 5, 5 },     { -2147483647, 1 },
    };

    UserSettings settings;
    for (const auto& [stored, steps] : cases)
    {
        SCOPED_TRACE (stored.toString());
        {
            const juce::ScopedLock sl (settings.lock);
            // Written straight into the tree and not through setSetting(), so the copy that
            // getUserTimeoutMs() reads has to be refreshed by the tree change itself.
            settings.settingsTree.setProperty ("userTimeout", stored, nullptr);
        }
        EXPECT_EQ (UserSettings::clampUserTimeout (stored), steps);
        EXPECT_EQ (settings.getUserTimeoutMs(), steps * 300000) << "the lock-free copy follows the tree";
    }

    settings.setSetting ("enableIdleTimeout", "no");
    EXPECT_FALSE (settings.isIdleTimeoutEnabled());
    settings.setSetting ("enableIdleTimeout", "Yes");
    EXPECT_FALSE (settings.isIdleTimeoutEnabled()) << "only the exact text yes switches it on";
    settings.setSetting ("enableIdleTimeout", "yes");
    EXPECT_TRUE (settings.isIdleTimeoutEnabled());
}

// Three writers and one reader work on one file. Two writers share an instance, which tests the
// lock inside it; the third uses another instance, which tests saves that meet on disk. The reader
// must find a complete document each time it looks.
TEST_F (UserSettingsTest, ConcurrentSavesNeverLeaveAPartOfAFile)
{
    UserSettings first;
    UserSettings second; // a second plug-in instance in the same host writes the same file
    std::atomic<bool> writing { true };
    std::atomic<int> badReads { 0 }, reads { 0 };

    std::thread reader ([&] {
        while (writing)
        {
            // Read through one open file (the framework's reader takes the length from the name,
            // which a replacement in between would make inconsistent).
            std::ifstream in (userFile().getFullPathName().toStdString(), std::ios::binary);
            // Takes in the whole content before parsing, from the stream that is already open, so
            // a replacement of the file meanwhile does not mix two versions.
            std::stringstream text;
            text << in.rdbuf();
            const auto xml = juce::parseXML (juce::String::fromUTF8 (text.str().data(), (int) text.str().size()));
            ++reads;
            // A cut-off file would fail to parse. The 22 attributes and the server list also catch
            // a file that parses but lacks a part.
            if (xml == nullptr || xml->getChildByName ("settings") == nullptr
                || xml->getChildByName ("settings")->getNumAttributes() != 22
                || xml->getChildByName ("serverListings") == nullptr)
                ++badReads;
        }
    });

    const auto writer = [] (UserSettings& s, const char* key) {
        for (int i = 1; i <= 150; ++i)
        {
            {
                // The lock covers only the edit, because another thread may be changing the same
                // tree. It is released before saveFile() is called.
                const juce::ScopedLock sl (s.lock);
                s.settingsTree.setProperty (key, i, nullptr);
                auto listings = s.userTree.getChildWithName ("serverListings");
                listings.removeAllChildren (nullptr);
                // The list has one to five entries, for example two at i = 1, five at i = 4 and
                // one at i = 5. The file therefore grows and shrinks between saves, and an
                // overwrite in place would leave a visible tail of the longer text.
                for (int n = 0; n < 1 + i % 5; ++n)
                    listings.appendChild (juce::ValueTree ("serverInfo").setProperty ("name", n, nullptr), nullptr);
            }
            s.saveFile();
        }
    };
    std::thread a ([&] { writer (first, "connDelayMs"); });
    std::thread b ([&] { writer (first, "server"); });
    std::thread c ([&] { writer (second, "timeLeftWarningSec"); });
    a.join();
    b.join();
    c.join();
    // Cleared only after all writers have finished, so that the reader covers the whole run. The
    // reader is then joined before its counters are judged.
    writing = false;
    reader.join();

    // Without a single read, zero bad reads would prove nothing.
    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (badReads.load(), 0);

    // Both keys written through the first instance must end at 150, the last value of each loop,
    // so neither thread undid the other's work.
    first.saveFile();
    const auto xml = readUserFile();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("settings")->getStringAttribute ("connDelayMs"), "150");
    EXPECT_EQ (xml->getChildByName ("settings")->getStringAttribute ("server"), "150");
    EXPECT_EQ (fileMode (userFile()), 0600);

    juce::Array<juce::File> leftovers;
    // The names begin with a dot. The search still finds them because the flag for ignoring hidden
    // files is not given.
    userFile().getParentDirectory().findChildFiles (leftovers, juce::File::findFiles, false, ".user.xml.*");
    EXPECT_TRUE (leftovers.isEmpty()) << "no temporary files are left behind";
}

//==============================================================================
// Two plug-in instances in one process change different settings and both save: the file holds
// both changes, whichever saved last; a later instance reads them back.
TEST_F (UserSettingsTest, TwoInstancesSavingKeepEachOthersChanges)
{
    {
        // Both are created before either changes anything, so each starts from the same file and
        // knows nothing of the other's change.
        UserSettings first, second;
        first.setSetting ("format", UserSettings::opus256k);
        {
            const juce::ScopedLock sl (second.lock);
            // A direct change to the tree; the saveFile() call below is what brings it to disk.
            second.userTree.getOrCreateChildWithName ("serverData", nullptr)
                .appendChild (juce::ValueTree ("watch").setProperty ("equip", 11, nullptr), nullptr);
        }
        second.saveFile();
        first.saveFile(); // the first instance's save keeps the second's watch list

        const auto xml = readUserFile();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("settings")->getIntAttribute ("format"), (int) UserSettings::opus256k);
        ASSERT_NE (xml->getChildByName ("serverData"), nullptr);
        EXPECT_EQ (xml->getChildByName ("serverData")->getNumChildElements(), 1);
        // Saving also takes the other writer's changes into the tree in memory, so no reload is
        // needed to see them.
        EXPECT_EQ ((int) second.getSetting ("format"), (int) UserSettings::opus256k) << "each sees the other's change";
    }
    UserSettings later;
    EXPECT_EQ ((int) later.getSetting ("format"), (int) UserSettings::opus256k);
    EXPECT_TRUE (later.userTree.getChildWithName ("serverData").isValid());
}

//==============================================================================
// The password: kept in the secret store by e-mail address, in the file only where no store is.

TEST_F (UserSettingsTest, StoredBase64PasswordMovesIntoTheSecretStoreOnce)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    // Has to exist before the first settings object, because loading the file is what moves the
    // password into the store.
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

    // Holds characters of two, three and four bytes in UTF-8, a blank and a colon, so a byte-wise
    // conversion or a split at the colon would show up in the comparison.
    const juce::String password = juce::CharPointer_UTF8 ("p\xc3\xa4ss w\xc3\xb6rd \xe2\x9c\x93:\xf0\x9f\x8e\xb8");
    writeUserFile ("<user><settings email=\"one@example.com\" password=\"" + juce::Base64::toBase64 (password)
                   + "\"/><serverListings/></user>");
    {
        LogCapture log;
        UserSettings settings;
        EXPECT_EQ (log.count (logLine (SettingsTexts::passwordMoved)), 1);
        EXPECT_EQ (settings.getPassword(), password);
    }
    EXPECT_EQ (readUserFile()->getChildByName ("settings")->getStringAttribute ("password"), "");

    // A new capture that starts after the move, so that a second move by the next instance would
    // be counted by itself.
    LogCapture log;
    UserSettings reloaded; // a new instance has nothing in memory: the store answers
    EXPECT_EQ (reloaded.getPassword(), password);
    EXPECT_EQ (log.count (logLine (SettingsTexts::passwordMoved)), 0);
}

TEST_F (UserSettingsTest, PasswordsAreKeptPerEmailAndNeverWrittenToTheFile)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

    const juce::String first = juce::CharPointer_UTF8 ("\xd0\xbf\xd0\xb0\xd1\x80\xd0\xbe\xd0\xbb\xd1\x8c");
    {
        UserSettings settings;
        // The address has to be set before the password, since setPassword() files it under the
        // current one. Changing the address afterwards starts another entry and leaves the first
        // as it was.
        settings.setSetting ("email", "a@example.com");
        settings.setPassword (first);
        settings.setSetting ("email", "b@example.com");
        settings.setPassword ("second");
        {
            // Old-style writers that put text into the key do not get it into the file either.
            const juce::ScopedLock sl (settings.lock);
            settings.settingsTree.setProperty ("password", "c2Vjb25k", nullptr);
        }
        settings.saveFile();
        // Both the text put into the key and the password itself are looked for, since either
        // could have reached the file.
        EXPECT_FALSE (userFile().loadFileAsString().contains ("c2Vjb25k"));
        EXPECT_FALSE (userFile().loadFileAsString().contains ("second"));
    }

    // The third address never had a password. It must give an empty string and not the one of the
    // address used before it.
    const std::pair<const char*, juce::String> cases[] = { { "a@example.com", first },
                                                           { "b@example.com", "second" },
                                                           { "c@example.com", "" } };
    for (const auto& [email, expected] : cases)
    {
        SCOPED_TRACE (email);
        // A new instance for each address has no password of an earlier pass in memory, so the
        // answer comes from the store.
        UserSettings settings;
        settings.setSetting ("email", email);
        EXPECT_EQ (settings.getPassword(), expected);
    }

    UserSettings settings;
    settings.setSetting ("email", "a@example.com");
    settings.setPassword ("");
    // Asked of another instance, because the one that set the empty password could answer from its
    // own memory.
    UserSettings after;
    after.setSetting ("email", "a@example.com");
    EXPECT_EQ (after.getPassword(), "") << "an emptied password is removed from the store";
}

// A remembered password is never dropped before it is safely stored: where no secret store is
// reachable the file keeps it as Base64 text (and the log says once that it is not protected);
// the first instance that finds a store moves it there and out of the file.
TEST_F (UserSettingsTest, ThePasswordSurvivesTheNextInstanceWithOrWithoutASecretStore)
{
    struct Case
    {
        const char* name;
        bool storeAtFirst, storeLater;
    };
    const Case cases[] = {
        { "no store", false, false },
        { "a store", true, true },
        { "a store reachable later", false, true },
    };
    // A missing file or settings element gives a text of its own, so it cannot be mistaken for a
    // password that was properly emptied.
    const auto passwordInFile = [] {
        const auto xml = readUserFile();
        return xml != nullptr && xml->getChildByName ("settings") != nullptr
                   ? xml->getChildByName ("settings")->getStringAttribute ("password")
                   : juce::String ("(no file)");
    };
    const juce::String typed = juce::CharPointer_UTF8 ("t\xc3\xbdped \xe2\x9c\x93");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Goes on to the next row instead of skipping the test, so the row without a store is
        // still checked in a build that has no support for one.
        if ((c.storeAtFirst || c.storeLater) && ! PrivateSecretService::isSupported())
            continue;
        wipe();
        writeUserFile ("<user><settings email=\"one@example.com\" password=\"" + juce::Base64::toBase64 ("old")
                       + "\"/><serverListings/></user>");

        {
            // Optional, so that one can be ended and the other started in the middle of a row.
            // They are declared before the settings objects and so outlive them.
            std::optional<NoSecretService> none;
            std::optional<PrivateSecretService> store;
            if (c.storeAtFirst)
            {
                store.emplace();
                ASSERT_TRUE (store->isReady()) << store->problem();
            }
            else
            {
                none.emplace();
            }

            // Spans the whole row; the counts below are totals over the instances created up to
            // that point.
            LogCapture log;
            {
                UserSettings first;
                EXPECT_EQ (first.getPassword(), "old");
            }
            {
                UserSettings second;
                EXPECT_EQ (second.getPassword(), "old") << "the second instance finds it too";
                second.setPassword (typed);
            }
            // Without a store, the first and the second instance each report once, which makes
            // two. Setting the password adds no line, and the third instance is created only after
            // this count.
            EXPECT_EQ (log.count (logLine (SettingsTexts::passwordNotProtected)), c.storeAtFirst ? 0 : 2)
                << "once per loading of the file";
            // With a store the key is empty; without one it holds the new password, so the old one
            // has been replaced and not kept beside it.
            EXPECT_EQ (passwordInFile(), c.storeAtFirst ? juce::String() : juce::Base64::toBase64 (typed));
            {
                UserSettings third;
                EXPECT_EQ (third.getPassword(), typed);
            }

            // Only the third row comes here. The password is still in the file, as it would be
            // when a store becomes available between two sessions.
            if (c.storeLater && ! c.storeAtFirst)
            {
                // The block on the store is lifted before the real one is started, so the two are
                // never in force together.
                none.reset();
                store.emplace();
                ASSERT_TRUE (store->isReady()) << store->problem();
                {
                    // Creating the object is enough to move the password; getPassword() then only
                    // confirms that it was not lost on the way.
                    UserSettings moved;
                    EXPECT_EQ (moved.getPassword(), typed);
                }
                EXPECT_EQ (log.count (logLine (SettingsTexts::passwordMoved)), 1);
                EXPECT_EQ (passwordInFile(), "") << "out of the file once the store holds it";
                // The file no longer holds the password, so an instance created now can get it
                // only from the store.
                UserSettings fromStore;
                EXPECT_EQ (fromStore.getPassword(), typed);
            }
        }
    }
}
