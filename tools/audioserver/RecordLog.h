#pragma once

#include "JsonLine.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace audioserver
{
/** The record file: one JSON object per line for every message received and every connection
    event, written and flushed at once so that a test can read it while the server runs. Each line
    opens with "t_ms" (milliseconds since the server started) and "client" (the connection's
    number from 1, 0 for the server itself). Without a path it writes nothing.
    Owned by main(); shared by reference with every connection. */
class RecordLog
{
public:
    explicit RecordLog (const std::string& path);
    ~RecordLog();

    // [any]
    void write (int client, const JsonLine& fields);

private:
    std::mutex lock;
    std::FILE* file = nullptr;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};
} // namespace audioserver
