#pragma once

#include <cstdlib>
#include <optional>
#include <string>

/** Sets (or with std::nullopt, unsets) one environment variable for its lifetime and restores
    the old value when destroyed. Lives on a test's stack; tests that use it run alone in
    their process. */
class ScopedEnv
{
public:
    ScopedEnv (const char* variableName, std::optional<std::string> value) : name (variableName)
    {
        if (const char* old = std::getenv (name.c_str()))
            previous = old;
        if (value)
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    }

    ~ScopedEnv()
    {
        if (previous)
            setenv (name.c_str(), previous->c_str(), 1);
        else
            unsetenv (name.c_str());
    }

private:
    std::string name;
    std::optional<std::string> previous;
};
