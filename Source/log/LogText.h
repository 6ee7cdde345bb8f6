#pragma once

#include <juce_core/juce_core.h>

/** Makes text from outside the plug-in (server names and messages, web replies, unit names,
    settings read from disk) safe to put into a log line.

    Control characters would let a peer end the current line and forge the next one, so every
    one of them is replaced by a visible escape: CR, LF and tab by \r, \n and \t, the other C0
    and C1 controls and DEL by \xHH, and the Unicode line and paragraph separators and the
    bidirectional overrides by \uHHHH. Backslashes are kept as they are: without a real line
    break no text can start a line of its own. Overlong text is cut and marked with the number
    of characters left out.

    @code
    juce::Logger::writeToLog (" connected, serverName: " + LogText::escape (serverName));
    @endcode

    Stateless; every function may be called on any thread. */
struct LogText
{
    /** The longest text, in characters before escaping, that escape() keeps by default. */
    static constexpr int defaultMaxLength = 1024;

    /** The text with its control characters escaped, cut after maxLength characters when
        maxLength is 0 or more; a negative maxLength keeps the whole text. [any] */
    static juce::String escape (const juce::String& text, int maxLength = defaultMaxLength);

    /** True when escape() would change the text, ignoring the length limit. [any] */
    static bool needsEscaping (const juce::String& text) noexcept;

    /** Text from the wire or a file that should be UTF-8: decoded as such when it is valid, and
        otherwise with every byte that is not part of a valid sequence taken as U+FFFD, so that
        bad input never trips the framework's UTF-8 checks. Decoding stops at a zero byte. [any] */
    static juce::String fromUntrustedUTF8 (const char* data, size_t numBytes);
    static juce::String fromUntrustedUTF8 (const std::string& bytes);
};
