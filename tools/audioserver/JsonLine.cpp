/*
 * Appends fields to body as JSON text, in the order of the calls. The add variants all end in
 * key(), which writes the separator and the quoted name, and then append the value. Names and text
 * values go through quote, doubles through number. Names are not checked for repeats, so adding
 * one twice puts it in the object twice.
 */
#include "JsonLine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace audioserver
{
std::string JsonLine::quote (const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        switch (c)
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                {
                    char buf[8];
                    std::snprintf (buf, sizeof (buf), "\\u%04x", c);
                    out += buf;
                }
                else
                {
                    out += (char) c;
                }
        }
    }
    return out + "\"";
}

std::string JsonLine::number (double value)
{
    // JSON has no NaN or infinity, so these go out as quoted strings.
    if (! std::isfinite (value))
        return quote (std::to_string (value));
    char buf[32];
    // Whole numbers keep plain digits; the search below would turn 48000 into 4.8e+04.
    if (std::fabs (value) < 1e15 && value == std::trunc (value))
    {
        std::snprintf (buf, sizeof (buf), "%.0f", value);
        return buf;
    }
    // Seventeen significant digits read back to the same double, so this is the fallback. 0.1
    // already leaves the loop at precision 1.
    std::snprintf (buf, sizeof (buf), "%.17g", value);
    // Prefer the shortest text that reads back the same.
    for (int precision = 1; precision < 17; ++precision)
    {
        char shorter[32];
        std::snprintf (shorter, sizeof (shorter), "%.*g", precision, value);
        if (std::strtod (shorter, nullptr) == value)
            return shorter;
    }
    return buf;
}

void JsonLine::key (const char* k)
{
    if (! body.empty())
        body += ",";
    body += quote (k) + ":";
}

JsonLine& JsonLine::add (const char* k, const std::string& value)
{
    key (k);
    body += quote (value);
    return *this;
}

// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion and wins over building a std::string.
JsonLine& JsonLine::add (const char* k, const char* value)
{
    return add (k, std::string (value));
}

JsonLine& JsonLine::add (const char* k, int64_t value)
{
    key (k);
    body += std::to_string (value);
    return *this;
}

JsonLine& JsonLine::add (const char* k, double value)
{
    key (k);
    body += number (value);
    return *this;
}

JsonLine& JsonLine::add (const char* k, bool value)
{
    key (k);
    body += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::addHex (const char* k, const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve (bytes.size() * 2);
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return add (k, hex);
}

JsonLine& JsonLine::addInts (const char* k, const std::vector<int>& values)
{
    std::string arr = "[";
    for (size_t i = 0; i < values.size(); ++i)
        arr += (i ? "," : "") + std::to_string (values[i]);
    return addRaw (k, arr + "]");
}

JsonLine& JsonLine::addDoubles (const char* k, const std::vector<double>& values)
{
    std::string arr = "[";
    for (size_t i = 0; i < values.size(); ++i)
        arr += (i ? "," : "") + number (values[i]);
    return addRaw (k, arr + "]");
}

// The json text goes in unquoted and unchecked, so it must be one complete JSON value.
JsonLine& JsonLine::addRaw (const char* k, const std::string& json)
{
    key (k);
    body += json;
    return *this;
}
} // namespace audioserver
