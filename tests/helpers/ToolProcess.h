#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace tessivar::test
{
struct ToolRun
{
    int exitCode = -1; // -1 when it could not start, was killed or did not exit normally
    juce::String output;
};

/** Runs a command to its end and returns what it wrote, calling whileWaiting between reads (it
    serves the message loop or sleeps a moment); killed after timeoutMs. Standard error joins the
    output when asked for, and goes to /dev/null otherwise.

    The framework's ChildProcess is not used for this: once its output has been read, it closes
    the pipe's descriptor twice, through its stream and then by number, and a descriptor another
    thread opened in between is closed under that thread. These tools run beside the Session's
    threads, which open files and sockets all the time. */
inline ToolRun runTool (const juce::StringArray& command, int timeoutMs, const std::function<void()>& whileWaiting,
                        bool withStdErr = false)
{
    ToolRun run;
    if (command.isEmpty())
        return run;

    int fds[2];
    if (::pipe2 (fds, O_CLOEXEC) != 0)
        return run;

    std::vector<std::string> args;
    for (const auto& a : command)
        args.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
    if (withStdErr)
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    ::close (fds[1]);
    if (spawned != 0)
    {
        ::close (fds[0]);
        return run;
    }
    ::fcntl (fds[0], F_SETFL, ::fcntl (fds[0], F_GETFL) | O_NONBLOCK);

    juce::MemoryOutputStream out;
    char buffer[4096];
    const auto readAvailable = [&] {
        for (;;)
        {
            const auto n = ::read (fds[0], buffer, sizeof (buffer));
            if (n <= 0)
                return;
            out.write (buffer, (size_t) n);
        }
    };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    int status = 0;
    for (;;)
    {
        readAvailable();
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            // What it wrote before it ended is in the pipe; a process of its own that still
            // holds the pipe is not waited for.
            readAvailable();
            break;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
            ::close (fds[0]);
            return run;
        }
        whileWaiting();
    }
    ::close (fds[0]);
    run.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    run.output = out.toString();
    return run;
}
} // namespace tessivar::test
