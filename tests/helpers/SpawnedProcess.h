#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace tessivar::test
{
/** A child process with pipes on its standard input and output (standard error is inherited).
    The child is killed when the test process dies (parent-death signal) and is always reaped:
    stop() closes its input, asks it to end with SIGTERM and, if it does not, kills it.
    Owned by one test or helper; stopped by its destructor at the latest. */
class SpawnedProcess
{
public:
    SpawnedProcess (const std::vector<std::string>& args, const std::map<std::string, std::string>& extraEnv = {})
    {
        // Everything the child needs is built before fork(): only async-signal-safe calls after it.
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto name = entry.substr (0, entry.find ('='));
            if (extraEnv.count (name) == 0)
                env.push_back (entry);
        }
        for (const auto& [name, value] : extraEnv)
            env.push_back (name + "=" + value);

        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : env)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        int in[2], out[2];
        if (::pipe2 (in, O_CLOEXEC) != 0 || ::pipe2 (out, O_CLOEXEC) != 0)
            return;

        const pid_t parent = ::getpid();
        pid = ::fork();
        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit (127);
            ::dup2 (in[0], 0);
            ::dup2 (out[1], 1);
            ::execvpe (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
        ::close (in[0]);
        ::close (out[1]);
        if (pid < 0)
        {
            ::close (in[1]);
            ::close (out[0]);
            return;
        }
        stdinFd = in[1];
        stdoutFd = out[0];
    }

    ~SpawnedProcess() { stop(); }

    bool started() const { return pid > 0; }

    /** One line of the child's output, without its line end; empty on time-out or end of output. */
    std::string readLine (int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        for (;;)
        {
            if (const auto nl = buffer.find ('\n'); nl != std::string::npos)
            {
                auto line = buffer.substr (0, nl);
                buffer.erase (0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0 || stdoutFd < 0)
                return {};
            pollfd p { stdoutFd, POLLIN, 0 };
            if (::poll (&p, 1, static_cast<int> (left)) <= 0)
                continue;
            char chunk[512];
            const auto n = ::read (stdoutFd, chunk, sizeof (chunk));
            if (n <= 0)
                return {};
            buffer.append (chunk, static_cast<size_t> (n));
        }
    }

    bool write (const std::string& text)
    {
        return stdinFd >= 0 && ::write (stdinFd, text.data(), text.size()) == static_cast<ssize_t> (text.size());
    }

    void closeInput()
    {
        if (stdinFd >= 0)
            ::close (std::exchange (stdinFd, -1));
    }

    /** Ends the child (input closed, then SIGTERM after `graceMs`, then SIGKILL) and reaps it. */
    void stop (int graceMs = 3000)
    {
        closeInput();
        if (pid > 0)
        {
            if (! waitFor (graceMs))
            {
                ::kill (pid, SIGTERM);
                if (! waitFor (3000))
                {
                    ::kill (pid, SIGKILL);
                    waitFor (-1);
                }
            }
            pid = -1;
        }
        if (stdoutFd >= 0)
            ::close (std::exchange (stdoutFd, -1));
    }

    /** Asks the child to end with SIGTERM at once, then as stop(). */
    void terminate()
    {
        if (pid > 0)
            ::kill (pid, SIGTERM);
        stop();
    }

    pid_t getPid() const { return pid; }

    /** Waits for the child to end by itself; its exit code, or -1 on time-out or a signal. */
    int waitForExit (int timeoutMs)
    {
        closeInput();
        if (pid <= 0 || ! waitFor (timeoutMs))
            return -1;
        pid = -1;
        return WIFEXITED (exitStatus) ? WEXITSTATUS (exitStatus) : -1;
    }

private:
    bool waitFor (int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        for (;;)
        {
            const auto r = ::waitpid (pid, &exitStatus, timeoutMs < 0 ? 0 : WNOHANG);
            if (r == pid || (r < 0 && errno != EINTR))
                return true;
            if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    pid_t pid = -1;
    int stdinFd = -1, stdoutFd = -1;
    int exitStatus = 0;
    std::string buffer;

    SpawnedProcess (const SpawnedProcess&) = delete;
    SpawnedProcess& operator= (const SpawnedProcess&) = delete;
};
} // namespace tessivar::test
