#pragma once

#include <gtest/gtest.h>

#include "helpers/SlowBuild.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tessivar::test
{
/** Runs the stand-in audio server (tools/audioserver) as a child process for one test: on a free
    loopback port, with its record file in a fresh temporary folder and its control channel on a
    pipe. The server is told to end (SIGTERM, then SIGKILL) when the object goes, so it never
    outlives the test. Owned by the test; one per server. */
class AudioServerProcess
{
public:
    explicit AudioServerProcess (std::vector<std::string> extraArgs = {})
    {
        std::random_device rd;
        folder = std::filesystem::temp_directory_path()
                 / ("tessivar-audioserver-" + std::to_string (rd()) + "-" + std::to_string (rd()));
        std::filesystem::create_directories (folder);
        record = folder / "record.jsonl";

        std::vector<std::string> args { binaryPath().string(), "--port", "0", "--record", record.string(),
                                        "--control-stdin", "--max-seconds", "120" };
        args.insert (args.end(), extraArgs.begin(), extraArgs.end());
        start (args);
    }

    ~AudioServerProcess()
    {
        stop();
        std::error_code ignored;
        std::filesystem::remove_all (folder, ignored);
    }

    /** The built server, or the one named by TESSIVAR_AUDIOSERVER (a sanitizer build, say). */
    static std::filesystem::path binaryPath()
    {
        if (const char* other = std::getenv ("TESSIVAR_AUDIOSERVER"); other != nullptr && *other != 0)
            return other;
        return std::filesystem::path (TESSIVAR_BINARY_DIR) / "tools" / "audioserver" / "tessivar-audioserver";
    }

    int getPort() const { return port; }
    pid_t getPid() const { return pid; }
    const std::filesystem::path& getRecordPath() const { return record; }

    /** Sends one control command and waits for its answer line; true on "ok: ...". */
    bool control (const std::string& command)
    {
        const auto line = command + "\n";
        if (::write (toServer, line.data(), line.size()) != (ssize_t) line.size())
            return false;
        const auto answer = readLine (std::chrono::milliseconds (scaledMs (5000)));
        return answer.rfind ("ok: ", 0) == 0;
    }

    /** Closes the control pipe: the server takes that as its end. */
    void closeControl()
    {
        if (toServer >= 0)
            ::close (toServer);
        toServer = -1;
    }

    /** The record's lines after the last markRecord() (all of them before any mark). */
    std::vector<std::string> recordLines() const
    {
        auto lines = allRecordLines();
        lines.erase (lines.begin(), lines.begin() + (std::ptrdiff_t) std::min (recordMark, lines.size()));
        return lines;
    }

    /** Every line of the record, the mark regardless. */
    std::vector<std::string> allRecordLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in (record);
        for (std::string line; std::getline (in, line);)
            lines.push_back (line);
        return lines;
    }

    /** Where a line last stands in the whole record (from 0), or -1. The record is written in
        the order the server received its messages, so this orders two records even when they
        share a millisecond. */
    long positionInRecord (const std::string& line) const
    {
        const auto lines = allRecordLines();
        for (auto i = lines.size(); i > 0; --i)
            if (lines[i - 1] == line)
                return (long) i - 1;
        return -1;
    }

    /** Later look-ups (recordLines, recordLinesWith, waitForRecord) see only the lines written
        after this call. */
    void markRecord() { recordMark = allRecordLines().size(); }

    /** The record lines that contain every one of the given fragments. */
    std::vector<std::string> recordLinesWith (const std::vector<std::string>& fragments) const
    {
        std::vector<std::string> found;
        for (const auto& line : recordLines())
        {
            bool all = true;
            for (const auto& f : fragments)
                all = all && line.find (f) != std::string::npos;
            if (all)
                found.push_back (line);
        }
        return found;
    }

    /** Polls the record file until `count` lines match, or the time runs out. */
    std::vector<std::string> waitForRecord (const std::vector<std::string>& fragments, size_t count = 1,
                                            std::chrono::milliseconds timeout = std::chrono::milliseconds (scaledMs (5000))) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;)
        {
            auto found = recordLinesWith (fragments);
            if (found.size() >= count || std::chrono::steady_clock::now() >= until)
                return found;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    /** Waits for the process to end by itself; returns its exit status, or -1 on time-out. */
    int waitForExit (std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (pid > 0)
        {
            int status = 0;
            if (::waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            }
            if (std::chrono::steady_clock::now() >= until)
                return -1;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return -1;
    }

    void stop()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            if (waitForExit (std::chrono::seconds (3)) < 0 && pid > 0)
            {
                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
                pid = -1;
            }
        }
        closeControl();
        if (fromServer >= 0)
            ::close (fromServer);
        fromServer = -1;
    }

private:
    void start (const std::vector<std::string>& args)
    {
        int in[2], out[2];
        if (::pipe (in) != 0 || ::pipe (out) != 0)
            throw std::runtime_error ("pipe failed");

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose (&actions, in[1]);
        posix_spawn_file_actions_addclose (&actions, out[0]);

        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        const int rc = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (in[0]);
        ::close (out[1]);
        toServer = in[1];
        fromServer = out[0];
        if (rc != 0)
        {
            pid = -1;
            throw std::runtime_error ("cannot start " + args[0]);
        }

        const auto line = readLine (std::chrono::milliseconds (scaledMs (10000)));
        const std::string prefix = "listening on 127.0.0.1:";
        if (line.rfind (prefix, 0) != 0)
        {
            stop();
            throw std::runtime_error ("stand-in server did not start: '" + line + "'");
        }
        port = std::stoi (line.substr (prefix.size()));
    }

    std::string readLine (std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;)
        {
            const auto nl = pending.find ('\n');
            if (nl != std::string::npos)
            {
                auto line = pending.substr (0, nl);
                pending.erase (0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || fromServer < 0)
                return {};
            pollfd p { fromServer, POLLIN, 0 };
            if (::poll (&p, 1, (int) left.count()) <= 0)
                continue;
            char buffer[256];
            const auto n = ::read (fromServer, buffer, sizeof (buffer));
            if (n <= 0)
                return {};
            pending.append (buffer, (size_t) n);
        }
    }

    std::filesystem::path folder, record;
    pid_t pid = -1;
    int port = 0;
    size_t recordMark = 0;
    int toServer = -1, fromServer = -1;
    std::string pending;
};
} // namespace tessivar::test
