/*
 * Appends records to a file as single lines, merging the time and client number into the caller's
 * JSON object. One lock covers the text, newline and flush, so lines from different threads do not
 * mix.
 */
#include "RecordLog.h"

#include <stdexcept>

namespace audioserver
{
RecordLog::RecordLog (const std::string& path)
{
    if (path.empty())
        return;
    file = std::fopen (path.c_str(), "a");
    if (file == nullptr)
        throw std::runtime_error ("cannot open record file " + path);
}

RecordLog::~RecordLog()
{
    if (file != nullptr)
        std::fclose (file);
}

void RecordLog::write (int client, const JsonLine& fields)
{
    if (file == nullptr)
        return;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (
                        std::chrono::steady_clock::now() - started)
                        .count();
    auto body = fields.str();
    // Drops the body's opening brace to join the two objects: {"a":1} becomes
    // {"t_ms":5,"client":1,"a":1}. A body of just {} adds only the closing brace.
    std::string line = "{\"t_ms\":" + std::to_string (ms) + ",\"client\":" + std::to_string (client)
                       + (body.size() > 2 ? "," + body.substr (1) : "}");
    std::lock_guard<std::mutex> guard (lock);
    std::fputs (line.c_str(), file);
    std::fputc ('\n', file);
    std::fflush (file);
}
} // namespace audioserver
