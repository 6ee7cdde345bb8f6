#pragma once

#include <NoDisplay.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace tessivar::test
{
/** Points HOME, TMPDIR and the application's user and machine-wide roots at a fresh temporary folder for
    the lifetime of the object, so that no test reads or writes the real folders of the machine.
    DISPLAY names the test display (TESSIVAR_TEST_DISPLAY, set by the window check) or no X
    server at all, so that neither the tests nor the tools they start reach a display they did
    not start, whatever the caller's environment holds.
    Owned by the test runner's main(); lives for the whole run. */
class TestEnvironment
{
public:
    TestEnvironment()
    {
        std::random_device rd;
        root = std::filesystem::temp_directory_path()
               / ("tessivar-test-" + std::to_string (rd()) + "-" + std::to_string (rd()));
        std::filesystem::create_directories (root / "home" / ".config");
        std::filesystem::create_directories (root / "user");
        std::filesystem::create_directories (root / "machine");
        std::filesystem::create_directories (root / "tmp");

        setenv ("HOME", (root / "home").c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (root / "home" / ".config").c_str(), 1);
        setenv ("TESSIVAR_USER_ROOT", (root / "user").c_str(), 1);
        setenv ("TESSIVAR_MACHINE_ROOT", (root / "machine").c_str(), 1);
        setenv ("TMPDIR", (root / "tmp").c_str(), 1); // the offline engine's private folders

        const char* testDisplay = std::getenv ("TESSIVAR_TEST_DISPLAY");
        setenv ("DISPLAY", testDisplay != nullptr && *testDisplay != 0 ? testDisplay : NoDisplay::name, 1);
        unsetenv ("WAYLAND_DISPLAY");
    }

    ~TestEnvironment()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    const std::filesystem::path& path() const { return root; }

private:
    std::filesystem::path root;
};
} // namespace tessivar::test
