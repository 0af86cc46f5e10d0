// The one log function of every program: WriteLog formats
// "[%Y/%m/%d-%H%M%S] [line : file]\tmessage\n" and writes it to standard output
// (target 0x01) and/or the program's rotating log file (0x10, once InitLogger ran).
// The file side is a Boost.Log text-file sink in the data root's "log" folder,
// named "<program>_%Y%m%d-%H%M%S.log": a new file every 2 MiB, old files collected
// in "archive/", the oldest deleted once the program's archive passes 256 MiB or
// less than 2 GiB stay free. Any thread may log; the file side is serialised.
#pragma once

#include <QString>
#include <boost/log/sources/severity_channel_logger.hpp>
#include <mutex>
#include <string>

enum LogTargets { LOG_STDOUT = 0x01, LOG_FILE = 0x10, LOG_ALL = 0x11 };

// Limits of the log files; the defaults are the product's, tests shrink them.
struct LogLimits {
    quint64 rotationSize = 2097152;        // 2 MiB per file
    quint64 archiveMaxSize = 268435456;    // 256 MiB of collected files
    quint64 minFreeSpace = 2147483648ULL;  // keep 2 GiB free on the drive
};

class CLogger {
public:
    // Builds and registers the file sink; folder ends with a separator.
    // Failures are dropped: the program runs on without a log file.
    void Setup(const std::string& folder, const LogLimits& limits = LogLimits());
    void Write(const std::string& utf8Line);

private:
    std::mutex m_mutex;
    boost::log::sources::severity_channel_logger_mt<int, std::string> m_logger;
};

// Creates the process logger once, at start-up, before other threads run.
void InitLogger(const std::string& logDir);
// As InitLogger with explicit limits (tests).
void InitLoggerWithLimits(const std::string& logDir, const LogLimits& limits);

void WriteLog(int targets, const char* file, int line, const QString& message);

// The formatted line for a given time (seconds since the epoch), without writing it.
QString FormatLogLine(qint64 epochSeconds, const char* file, int line, const QString& message);

#define SX_LOG(message) WriteLog(LOG_ALL, __FILE_NAME__, __LINE__, (message))
