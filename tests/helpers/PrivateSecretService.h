#pragma once

#include "helpers/SlowBuild.h"
#include "helpers/SpawnedProcess.h"

#include <NoDisplay.h>

#if TESSIVAR_HAVE_LIBSECRET
 #include <gio/gio.h>
#endif

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace tessivar::test
{
/** Sets an environment variable for its lifetime and restores the old value (or its absence). */
class ScopedEnv
{
public:
    ScopedEnv (const char* n, const std::optional<std::string>& value) : name (n)
    {
        if (const char* old = std::getenv (n))
            previous = old;
        if (value)
            ::setenv (n, value->c_str(), 1);
        else
            ::unsetenv (n);
    }

    ~ScopedEnv()
    {
        if (previous)
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

/** A private session bus with an unlocked gnome-keyring Secret Service on it, for one test:
    DBUS_SESSION_BUS_ADDRESS points at it while the object lives. The keyring's files live in a
    temporary folder that goes with it; both daemons are stopped and reaped by the destructor.

        PrivateSecretService service;
        ASSERT_TRUE (service.isReady()) << service.problem();  */
class PrivateSecretService
{
public:
    /** False when the plug-in was built without the Secret Service (then there is no store to test). */
    static bool isSupported()
    {
#if TESSIVAR_HAVE_LIBSECRET
        return true;
#else
        return false;
#endif
    }

    PrivateSecretService()
    {
        if (! isSupported())
        {
            why = "built without the Secret Service";
            return;
        }
        std::random_device rd;
        root = std::filesystem::temp_directory_path() / ("tessivar-keyring-" + std::to_string (rd()) + std::to_string (rd()));
        std::filesystem::create_directories (root / "data");
        std::filesystem::create_directories (root / "run");
        std::filesystem::permissions (root / "run", std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);

        const std::map<std::string, std::string> env { { "HOME", root.string() },
                                                       { "XDG_DATA_HOME", (root / "data").string() },
                                                       { "XDG_RUNTIME_DIR", (root / "run").string() },
                                                       { "DISPLAY", NoDisplay::name } };

        bus = std::make_unique<SpawnedProcess> (std::vector<std::string> { "dbus-daemon", "--session", "--nofork", "--print-address=1" }, env);
        address = bus->readLine (scaledMs (10000));
        if (address.empty())
        {
            why = "dbus-daemon did not start (is the dbus package installed?)";
            return;
        }

        auto keyringEnv = env;
        keyringEnv["DBUS_SESSION_BUS_ADDRESS"] = address;
        keyring = std::make_unique<SpawnedProcess> (
            std::vector<std::string> { "gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets" }, keyringEnv);
        keyring->write ("test-keyring-password");
        keyring->closeInput();

        busEnv.emplace ("DBUS_SESSION_BUS_ADDRESS", address);
        if (! waitForDefaultCollection())
            why = "gnome-keyring-daemon did not offer an unlocked default collection";
    }

    ~PrivateSecretService()
    {
        if (root.empty())
            return;
        resume();
        busEnv.reset();
        if (keyring)
            keyring->terminate();
        if (bus)
            bus->terminate();
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    bool isReady() const { return why.empty(); }
    /** The private bus's address, for a monitor of its own. */
    const std::string& busAddress() const { return address; }
    const std::string& problem() const { return why; }

    /** Makes the store slow: the keyring stops answering (the bus still takes the calls) until
        resume(), as a keyring does that waits on a swapped-out or busy session. */
    void pause()
    {
        if (keyring && keyring->started())
            paused = ::kill (keyring->getPid(), SIGSTOP) == 0;
    }

    void resume()
    {
        if (paused && keyring && keyring->started())
            ::kill (keyring->getPid(), SIGCONT);
        paused = false;
    }

private:
    bool waitForDefaultCollection()
    {
#if TESSIVAR_HAVE_LIBSECRET
        GError* error = nullptr;
        auto* connection = g_dbus_connection_new_for_address_sync (
            address.c_str(),
            static_cast<GDBusConnectionFlags> (G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        if (connection == nullptr)
        {
            g_clear_error (&error);
            return false;
        }
        g_dbus_connection_set_exit_on_close (connection, FALSE);

        bool ready = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (15);
        while (! ready && std::chrono::steady_clock::now() < deadline)
        {
            // No auto-start: the bus must not launch a second keyring of its own.
            auto* reply = g_dbus_connection_call_sync (connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                       "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new ("(s)", "default"),
                                                       G_VARIANT_TYPE ("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
            if (reply != nullptr)
            {
                const gchar* path = nullptr;
                g_variant_get (reply, "(&o)", &path);
                ready = path != nullptr && std::string (path) != "/";
                g_variant_unref (reply);
            }
            g_clear_error (&error);
            if (! ready)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        g_dbus_connection_close_sync (connection, nullptr, nullptr);
        g_object_unref (connection);
        return ready;
#else
        return false;
#endif
    }

    std::filesystem::path root;
    std::unique_ptr<SpawnedProcess> bus, keyring;
    std::string address, why;
    std::optional<ScopedEnv> busEnv;
    bool paused = false;
};

/** A session bus address that leads nowhere: no secret store is reachable while it lives. */
class NoSecretService
{
public:
    NoSecretService()
        : busEnv ("DBUS_SESSION_BUS_ADDRESS", std::string ("unix:path=/nonexistent/tessivar-no-bus")),
          runtimeEnv ("XDG_RUNTIME_DIR", std::nullopt)
    {
    }

private:
    ScopedEnv busEnv, runtimeEnv;
};
} // namespace tessivar::test
