#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audioserver
{
/** Builds one flat JSON object, field by field, for the record file. Strings are escaped; bytes
    go as lowercase hex. A value type, used by one thread at a time. */
class JsonLine
{
public:
    JsonLine& add (const char* key, const std::string& value);
    JsonLine& add (const char* key, const char* value);
    JsonLine& add (const char* key, int64_t value);
    JsonLine& add (const char* key, int value) { return add (key, (int64_t) value); }
    JsonLine& add (const char* key, double value);
    JsonLine& add (const char* key, bool value);
    JsonLine& addHex (const char* key, const std::string& bytes);
    JsonLine& addInts (const char* key, const std::vector<int>& values);
    JsonLine& addDoubles (const char* key, const std::vector<double>& values);
    /** A raw JSON value (an array or object built elsewhere). */
    JsonLine& addRaw (const char* key, const std::string& json);

    std::string str() const { return "{" + body + "}"; }

    static std::string quote (const std::string& text);
    static std::string number (double value);

private:
    void key (const char* k);
    std::string body;
};
} // namespace audioserver
