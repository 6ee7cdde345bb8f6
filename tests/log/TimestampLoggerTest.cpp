/*
 * Exercises a logger that stamps messages, keeps the lines in a bounded buffer and appends them to
 * a file when flushed. A flush comes from the running message loop or an explicit call, and
 * buffered lines are also written out when the file is switched or the logger is destroyed, which
 * is why many tests end the logger's block before they read the file. Files live in a folder of
 * the test's own, but the framework's current logger is shared by the whole process, so the tests
 * that install one check that it is null again at the end.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "log/LogRouter.h"
#include "settings/Paths.h"
#include "log/TimestampLogger.h"

namespace
{
/** A fresh folder for one test's log files, removed afterwards. */
class TimestampLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random 64-bit number keeps test processes running at the same time out of each
        // other's folders.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tessivar-log-" + juce::String (juce::Random().nextInt64()));
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    // Gives an empty string for a file that cannot be read, and leaves "\r\n" as it is, which the
    // line checks rely on.
    static juce::String read (const juce::File& f) { return f.loadFileAsString(); }

    /** Lets the message thread run until the file holds the text or the time is up. */
    static bool waitForText (const juce::File& f, const juce::String& text, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            if (read (f).contains (text))
                return true;
            // Runs the message loop rather than sleeping, since a flush driven by that loop could
            // not happen while this thread sleeps.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }
        // One last look, for text that arrived during the final 20 ms of dispatching.
        return read (f).contains (text);
    }

    static juce::StringArray linesOf (const juce::File& f)
    {
        juce::StringArray lines;
        // Splits at "\n" alone, so a line keeps its "\r" and the callers can check for it. The
        // empty piece after the last "\n" is removed next, and so is a line of nothing but white
        // space: blank lines do not show in the counts.
        lines.addTokens (read (f), "\n", {});
        lines.removeEmptyStrings();
        return lines;
    }

    juce::File folder;
};

// In this regex grammar "." matches neither "\r" nor "\n", so a line with a stray "\r" in its
// middle fails too.
const std::regex stampedLine (R"(^\[\d\d:\d\d:\d\d:\d\d\.\d\d\d\].*\r$)");
} // namespace

TEST_F (TimestampLoggerTest, FormatsDayHourMinuteEpochSecondsAndMilliseconds)
{
    struct Case { const char* name; int year, month, day, hour, minute, second, ms; const char* message; const char* expected; };
    // Months count from 0 as in juce::Time, so 4 is May: 7 May, 14:05:09.042 gives
    // [07:14:05:09.042]. The stamp holds neither month nor year, which is why 1 January and 1
    // February look alike.
    const Case cases[] = {
        { "example line", 2026, 4, 7, 14, 5, 9, 42, " session created", "[07:14:05:09.042] session created\r\n" },
        { "zero-filled seconds and ms", 2026, 4, 7, 9, 5, 3, 7, " x", "[07:09:05:03.007] x\r\n" },
        { "midnight", 2026, 0, 1, 0, 0, 0, 0, "", "[01:00:00:00.000]\r\n" },
        { "last millisecond of a day", 2026, 11, 31, 23, 59, 59, 999, " end", "[31:23:59:59.999] end\r\n" },
        { "first of another month looks alike", 2026, 1, 1, 0, 0, 0, 0, "", "[01:00:00:00.000]\r\n" },
        { "text is written as it is", 2026, 5, 10, 10, 10, 10, 100, " caf\xc3\xa9 [x]: 1, y: 2", "[10:10:10:10.100] caf\xc3\xa9 [x]: 1, y: 2\r\n" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last argument makes this local time, so the expected hours hold in any time zone
        // only if formatLine uses local time as well.
        const juce::Time t (c.year, c.month, c.day, c.hour, c.minute, c.second, c.ms, true);
        EXPECT_EQ (TimestampLogger::formatLine (t, juce::String::fromUTF8 (c.message)), juce::String::fromUTF8 (c.expected));
    }
}

TEST_F (TimestampLoggerTest, AMessageNeverMakesMoreThanOneLine)
{
    const juce::Time t (2026, 4, 7, 9, 5, 3, 7, true);
    // Written raw, the "\r\n" would begin a second line whose stamp looks genuine.
    const auto line = TimestampLogger::formatLine (t, " server: evil\r\n[07:09:05:03.007] forged\x1b[2J");
    EXPECT_EQ (line, "[07:09:05:03.007] server: evil\\r\\n[07:09:05:03.007] forged\\x1b[2J\r\n");
    // indexOfChar finds the first "\n"; when that is the last character, there is no other.
    EXPECT_EQ (line.indexOfChar ('\n'), line.length() - 1);
}

TEST_F (TimestampLoggerTest, WritesNothingAndCreatesNoFileUntilAFileIsSet)
{
    {
        TimestampLogger logger;
        EXPECT_FALSE (logger.isWritingToFile());
        EXPECT_EQ (logger.getLogFile(), juce::File());
        for (int i = 0; i < 100; ++i)
            logger.logMessage (" dropped line " + juce::String (i));
        logger.flush();
        // Gives a flush driven by the message loop time to happen, so that it too is shown to
        // create no file.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    }

    // Checks for existence alone, so a default log file that was there before the test makes it
    // fail.
    EXPECT_FALSE (TimestampLogger::getDefaultLogFile().exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (TimestampLoggerTest, DefaultFileIsMorladeTxtOnTheDesktop)
{
    EXPECT_EQ (TimestampLogger::getDefaultLogFile(), Paths::getDesktopFolder().getChildFile ("Morlade.txt"));
}

TEST_F (TimestampLoggerTest, LinesReachTheFileWithinTheFlushPeriod)
{
    const auto file = folder.getChildFile ("Morlade.txt");
    TimestampLogger logger;
    ASSERT_TRUE (logger.setLogFile (file.getFullPathName()));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (logger.getLogFile(), file);

    logger.logMessage (" first line");
    // The message loop has not run since the line was logged, so it must still be in the buffer.
    EXPECT_EQ (file.getSize(), 0) << "lines are buffered until the flush";
    EXPECT_TRUE (waitForText (file, " first line", 1500));

    const auto lines = linesOf (file);
    ASSERT_EQ (lines.size(), 1);
    EXPECT_TRUE (std::regex_match (lines[0].toStdString(), stampedLine)) << lines[0];
    EXPECT_TRUE (read (file).endsWith (" first line\r\n"));
}

TEST_F (TimestampLoggerTest, ReachesTheFileThroughTheFrameworkWhileInstalled)
{
    const auto file = folder.getChildFile ("log.txt");
    {
        TimestampLogger logger;
        logger.setLogFile (file.getFullPathName());
        // The framework keeps a plain pointer and does not own the logger, which therefore has to
        // uninstall itself before this block ends.
        juce::Logger::setCurrentLogger (&logger);
        juce::Logger::writeToLog (" through the framework");
    } // removes itself from the framework before it goes
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    // Nothing flushed the logger, so the line is here because its destruction wrote out the
    // buffer.
    EXPECT_TRUE (read (file).contains ("] through the framework\r\n"));
}

// Several plug-in instances share the process's one framework logger. An instance that comes
// and goes while another instance's thread logs must never be written to after it has gone,
// and the lines must land in the newest living instance's log, then fall back to the older one.
TEST_F (TimestampLoggerTest, InstancesComingAndGoingWhileAnotherLogs)
{
    const auto firstFile = folder.getChildFile ("first.txt");
    const auto secondFile = folder.getChildFile ("second.txt");
    TimestampLogger first;
    first.setLogFile (firstFile.getFullPathName());
    LogRouter::attach (first);

    std::atomic<bool> stop { false };
    std::thread writer ([&stop] {
        // Goes through the framework's shared pointer, so these lines can land in either log,
        // depending on which logger is attached at that moment.
        while (! stop)
            juce::Logger::writeToLog (" from the long-lived instance's thread");
    });

    for (int i = 0; i < 200; ++i)
    {
        TimestampLogger second;
        second.setLogFile (secondFile.getFullPathName());
        // Attached once its file is set and detached before the round destroys it; the writer
        // thread may be logging at any point in between.
        LogRouter::attach (second);
        juce::Logger::writeToLog (" to the newest");
        LogRouter::detach (second);
    }
    stop = true;
    // The writer has to end before the first logger is flushed for the checks, or its lines could
    // fill the buffer again.
    writer.join();

    // No message loop runs here to flush, so the writer may have filled the first's buffer.
    first.flush();
    juce::Logger::writeToLog (" back to the first");
    first.flush();
    LogRouter::detach (first);
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    juce::Logger::writeToLog (" to nobody");

    EXPECT_TRUE (read (secondFile).contains ("] to the newest\r\n"));
    EXPECT_TRUE (read (firstFile).contains ("] back to the first\r\n"));
    EXPECT_FALSE (read (firstFile).contains ("to nobody"));
    for (const auto& line : linesOf (firstFile))
        EXPECT_TRUE (std::regex_match (line.toStdString(), stampedLine)) << line;
}

TEST_F (TimestampLoggerTest, AppendsToAnExistingFileAndToTheNextFileSet)
{
    const auto first = folder.getChildFile ("first.txt");
    const auto second = folder.getChildFile ("second.txt");
    ASSERT_TRUE (first.replaceWithText ("earlier\r\n"));

    {
        TimestampLogger logger;
        ASSERT_TRUE (logger.setLogFile (first.getFullPathName()));
        logger.logMessage (" one");
        ASSERT_TRUE (logger.setLogFile (first.getFullPathName())); // settings saved again, still on
        logger.logMessage (" two");
        // No flush is called before the switch: " one" and " two" must still reach the first file,
        // not be lost or follow the logger to the second.
        ASSERT_TRUE (logger.setLogFile (second.getFullPathName()));
        logger.logMessage (" three");
    }

    const auto firstLines = linesOf (first);
    ASSERT_EQ (firstLines.size(), 3);
    EXPECT_EQ (firstLines[0], "earlier\r");
    EXPECT_TRUE (firstLines[1].endsWith ("] one\r"));
    EXPECT_TRUE (firstLines[2].endsWith ("] two\r"));

    const auto secondLines = linesOf (second);
    ASSERT_EQ (secondLines.size(), 1);
    EXPECT_TRUE (secondLines[0].endsWith ("] three\r"));
}

TEST_F (TimestampLoggerTest, AFileThatCannotBeOpenedDropsLinesQuietly)
{
    struct Case { const char* name; juce::String path; };
    // A missing folder is not created, and a relative path is refused rather than looked up from
    // the working directory; the checks after the loop look for both.
    const Case cases[] = {
        { "missing folder", folder.getChildFile ("missing/sub/Morlade.txt").getFullPathName() },
        { "a folder", folder.getFullPathName() },
        { "empty", "" },
        { "relative", "Morlade.txt" },
        { "garbage", juce::String ("\x01\x02:*?") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TimestampLogger logger;
        EXPECT_FALSE (logger.setLogFile (c.path));
        EXPECT_FALSE (logger.isWritingToFile());
        logger.logMessage (" dropped");
        logger.flush();
    }

    EXPECT_FALSE (folder.getChildFile ("missing").exists());
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("Morlade.txt").exists());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (TimestampLoggerTest, AFailedSwitchStopsWritingTheOldFile)
{
    const auto file = folder.getChildFile ("log.txt");
    TimestampLogger logger;
    ASSERT_TRUE (logger.setLogFile (file.getFullPathName()));
    logger.logMessage (" kept");
    // The failed switch leaves the logger without a file. The line buffered before it still goes
    // to the old file, the one logged after it goes nowhere.
    EXPECT_FALSE (logger.setLogFile (folder.getChildFile ("missing/log.txt").getFullPathName()));
    logger.logMessage (" dropped");
    logger.flush();

    EXPECT_TRUE (read (file).contains ("] kept\r\n"));
    EXPECT_FALSE (read (file).contains ("dropped"));
}

TEST_F (TimestampLoggerTest, TwoLoggersOnOneFileKeepEachOthersLines)
{
    const auto file = folder.getChildFile ("shared.txt");
    {
        // Both hold the file open at once, so a flush has to add at the file's present end.
        // Writing on from where its own last write stopped would overwrite the other's lines.
        TimestampLogger a, b;
        ASSERT_TRUE (a.setLogFile (file.getFullPathName()));
        ASSERT_TRUE (b.setLogFile (file.getFullPathName()));
        for (int i = 0; i < 50; ++i)
        {
            a.logMessage (" a " + juce::String (i));
            b.logMessage (" b " + juce::String (i));
            if (i % 10 == 0)
            {
                a.flush();
                b.flush();
            }
        }
    }

    const auto lines = linesOf (file);
    EXPECT_EQ (lines.size(), 100);
    for (int i = 0; i < 50; ++i)
    {
        // The "\r\n" belongs to the search, otherwise "a 1" would be found in "a 10".
        EXPECT_TRUE (read (file).contains ("] a " + juce::String (i) + "\r\n")) << i;
        EXPECT_TRUE (read (file).contains ("] b " + juce::String (i) + "\r\n")) << i;
    }
}

TEST_F (TimestampLoggerTest, LinesFromManyThreadsNeverInterleave)
{
    const auto file = folder.getChildFile ("threads.txt");
    constexpr int numThreads = 6, linesPerThread = 2000;
    {
        TimestampLogger logger;
        ASSERT_TRUE (logger.setLogFile (file.getFullPathName()));

        std::vector<std::thread> threads;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back ([&logger, t] {
                // The padding runs from 0 to 96 characters, so lines differ in length and a torn
                // one breaks the pattern below.
                for (int i = 0; i < linesPerThread; ++i)
                    logger.logMessage (" thread: " + juce::String (t) + ", line: " + juce::String (i)
                                       + ", padding: " + juce::String::repeatedString ("x", i % 97));
            });
        for (int i = 0; i < 10; ++i)
        {
            // Flushes while the threads are logging, so that taking lines out of the buffer
            // competes with adding them.
            logger.flush();
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        // The threads hold a reference to the logger and must end before it does.
        for (auto& t : threads)
            t.join();
    }

    const auto lines = linesOf (file);
    // 6 x 2000 = 12000 lines. Lost lines or a note about them would fail here or at the pattern,
    // so the default buffer must hold what arrives between flushes.
    ASSERT_EQ (lines.size(), numThreads * linesPerThread);
    const std::regex whole (R"(^\[\d\d:\d\d:\d\d:\d\d\.\d\d\d\] thread: \d, line: \d+, padding: x*\r$)");
    std::vector<int> next (numThreads, 0);
    for (const auto& line : lines)
    {
        ASSERT_TRUE (std::regex_match (line.toStdString(), whole)) << line;
        const int t = line.fromFirstOccurrenceOf ("thread: ", false, false).getIntValue();
        const int i = line.fromFirstOccurrenceOf ("line: ", false, false).getIntValue();
        // Holds the next line number due from each thread; how the threads' lines mix is left
        // open.
        ASSERT_EQ (i, next[(size_t) t]) << "lines of one thread keep their order";
        ++next[(size_t) t];
    }
}

// A disk write that is held up (a pipe nobody reads, as a stalled disk would) holds up the flush
// alone: threads that log go on at once, lines beyond the bounded buffer are counted, and the
// count reaches the file once the disk takes lines again.
TEST_F (TimestampLoggerTest, AHeldUpDiskWriteHoldsUpNoLoggerAndLosesNoLineSilently)
{
    const auto fifo = folder.getChildFile ("held-up");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opened before the logger opens its end, because a blocking open for writing waits for a
    // reader. O_NONBLOCK lets this open return without a writer and lets drain stop when the pipe
    // is empty.
    const int reader = ::open (fifo.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE (reader, 0);

    constexpr size_t room = 32 * 1024;
    // The number is followed by a space, so "held 1 " is not found in "held 10 ". With stamp and
    // line end a line takes about 178 bytes.
    const auto line = [] (const char* phase, int i) { return " " + juce::String (phase) + " " + juce::String (i) + " " + juce::String::repeatedString ("x", 150); };
    std::string received;
    auto drain = [&] {
        char buffer[8192];
        for (ssize_t n; (n = ::read (reader, buffer, sizeof (buffer))) > 0;)
            received.append (buffer, (size_t) n);
    };

    {
        // The block ends the logger before the reader is closed: writing to a pipe that has no
        // reader raises SIGPIPE, which by default ends the process.
        TimestampLogger logger (room);
        ASSERT_TRUE (logger.setLogFile (fifo.getFullPathName()));

        // Fill the pipe until a flush stays in its write.
        std::atomic<bool> flushed { false };
        std::thread flusher;
        int filled = 0;
        for (int round = 0; round < 100; ++round)
        {
            // 100 lines are about 18 KB and fit the 32 KB buffer, so none of them is dropped. With
            // Linux's usual 64 KB pipe, the fourth round is the first that no longer fits.
            for (int i = 0; i < 100; ++i)
                logger.logMessage (line ("fill", filled++));
            // Reset before the thread starts; done afterwards, it could wipe out the true of a
            // quick flush.
            flushed = false;
            flusher = std::thread ([&] { logger.flush(); flushed = true; });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            if (! flushed)
                break;
            // A std::thread that is still joinable must not be assigned to, as the next round
            // does: that ends the program.
            flusher.join();
        }
        ASSERT_FALSE (flushed.load()) << "the pipe never filled";

        // Another thread logs more than the buffer holds while the flush waits on the disk.
        constexpr int held = 600;
        // A future can be waited for with a time limit. If logMessage blocked, the test would go
        // on after 5 seconds, drain the pipe and report it instead of hanging. The 600 lines,
        // about 107 KB, are over three times the buffer.
        auto logging = std::async (std::launch::async, [&] {
            for (int i = 0; i < held; ++i)
                logger.logMessage (line ("held", i));
        });
        const bool loggedAtOnce = logging.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

        // The disk takes lines again.
        while (! flushed)
        {
            // Emptying the pipe lets the held-up write go on; the loop ends when that flush
            // returns.
            drain();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        flusher.join();
        logging.wait();
        EXPECT_TRUE (loggedAtOnce) << "logMessage waited for the held-up write";

        // Flushes what is still buffered, on a thread of its own because this one has to keep the
        // pipe empty meanwhile. The flag now works the other way round: true on entry, false when
        // done.
        std::thread last ([&] { logger.flush(); flushed = false; });
        while (flushed)
        {
            drain();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        last.join();
        // Picks up what was written between the last drain and the flag's change.
        drain();

        int kept = 0;
        for (int i = 0; i < held; ++i)
            kept += received.find (line ("held", i).toStdString() + "\r\n") != std::string::npos ? 1 : 0;
        const auto at = received.find (TimestampLogger::droppedLinesText);
        ASSERT_NE (at, std::string::npos);
        // The number has to follow the text directly. One note is read, so the sum below also
        // needs the drops to be reported in a single count.
        const auto dropped = std::stoi (received.substr (at + std::strlen (TimestampLogger::droppedLinesText)));
        EXPECT_GT (dropped, 0);
        EXPECT_LT (kept, held);
        // With 183 lines kept, say, the note must read 417.
        EXPECT_EQ (kept + dropped, held) << "every line is written or counted";
        for (int i = 0; i < filled; ++i)
            ASSERT_NE (received.find (line ("fill", i).toStdString() + "\r\n"), std::string::npos) << i;
    }
    ::close (reader);
}
