#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <iostream>
#include <mutex>
#include <utility>

/** Writes the host's machine-readable lines: a kind, then tab-separated key=value fields, one
    record per line on stdout, from any thread. Tabs and line breaks inside values become blanks. */
namespace HostOutput
{
using Field = std::pair<const char*, juce::String>;

inline void line (const char* kind, std::initializer_list<Field> fields)
{
    juce::String text (kind);
    for (const auto& [key, value] : fields)
        text << "\t" << key << "=" << value.replaceCharacters ("\t\r\n", "   ");
    // The blocks may play on a thread of their own (window mode): one line at a time.
    static std::mutex lock;
    const std::lock_guard<std::mutex> l (lock);
    std::cout << text.toStdString() << std::endl;
}

inline void error (const juce::String& message)
{
    line ("error", { { "message", message } });
}
} // namespace HostOutput
