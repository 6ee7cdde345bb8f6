#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <iostream>
#include <utility>

/** Writes the host's machine-readable lines: a kind, then tab-separated key=value fields, one
    record per line on stdout. Tabs and line breaks inside values become blanks. */
namespace HostOutput
{
using Field = std::pair<const char*, juce::String>;

inline void line (const char* kind, std::initializer_list<Field> fields)
{
    juce::String text (kind);
    for (const auto& [key, value] : fields)
        text << "\t" << key << "=" << value.replaceCharacters ("\t\r\n", "   ");
    std::cout << text.toStdString() << std::endl;
}

inline void error (const juce::String& message)
{
    line ("error", { { "message", message } });
}
} // namespace HostOutput
