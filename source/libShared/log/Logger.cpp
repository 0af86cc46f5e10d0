// Log line formatting and the Boost.Log file sink.
#include "log/Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <boost/log/attributes/current_process_name.hpp>
#include <boost/log/core.hpp>
#include <boost/log/expressions.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/utility/setup/common_attributes.hpp>
#include <boost/make_shared.hpp>
#include <cstdio>
#include <ctime>

namespace logging = boost::log;
namespace sinks = boost::log::sinks;
namespace keywords = boost::log::keywords;

namespace {

CLogger* g_logger = nullptr;

constexpr int kRecordSeverity = 2;

std::string ProgramFileName() {
    // /proc/self/exe names the running executable even before QCoreApplication exists.
    return QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).fileName().toStdString();
}

QString FormatTime(qint64 epochSeconds) {
    static const QString kEpochText = "1970/01/01 00:00:00";
    if (epochSeconds == 0) {
        return kEpochText;
    }
    const time_t seconds = static_cast<time_t>(epochSeconds);
    struct tm local {};
    char buffer[64] = {};
    if (localtime_r(&seconds, &local) == nullptr ||
        strftime(buffer, sizeof buffer, "%Y/%m/%d-%H%M%S", &local) == 0) {
        return kEpochText;
    }
    return QString::fromLatin1(buffer);
}

}  // namespace

void CLogger::Setup(const std::string& folder, const LogLimits& limits) {
    try {
        const std::string program = ProgramFileName();
        auto backend = boost::make_shared<sinks::text_file_backend>(
            keywords::file_name = folder + program + "_%Y%m%d-%H%M%S.log",
            // Appending: two processes of one program started within the same second
            // share the file name, and neither may wipe the other's lines.
            keywords::open_mode = std::ios_base::out | std::ios_base::app,
            keywords::rotation_size = limits.rotationSize, keywords::enable_final_rotation = true,
            keywords::auto_flush = true);
        backend->set_auto_newline_mode(sinks::auto_newline_mode::insert_if_missing);
        backend->set_file_collector(sinks::file::make_collector(
            keywords::target = folder + "archive/", keywords::max_size = limits.archiveMaxSize,
            keywords::min_free_space = limits.minFreeSpace));
        // Count the files earlier runs of this program left in the archive.
        backend->scan_for_files(sinks::file::scan_matching);

        using Sink = sinks::synchronous_sink<sinks::text_file_backend>;
        auto sink = boost::make_shared<Sink>(backend);
        sink->set_formatter(logging::expressions::stream << logging::expressions::smessage);
        sink->set_filter(logging::expressions::attr<int>("Severity") >= kRecordSeverity);
        auto core = logging::core::get();
        logging::add_common_attributes();
        core->add_global_attribute("Process", logging::attributes::current_process_name());
        core->add_sink(sink);
    } catch (...) {
        // Without a log file the program still runs; lines reach standard output.
    }
}

void CLogger::Write(const std::string& utf8Line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        if (!logging::core::get()->get_logging_enabled()) {
            return;
        }
        logging::record record = m_logger.open_record(
            (keywords::severity = kRecordSeverity, keywords::channel = std::string()));
        if (!record) {
            return;
        }
        logging::record_ostream stream(record);
        stream << utf8Line;
        stream.flush();
        m_logger.push_record(std::move(record));
    } catch (...) {
        // A line that cannot reach the file is lost; callers never see log failures.
    }
}

void InitLoggerWithLimits(const std::string& logDir, const LogLimits& limits) {
    if (g_logger != nullptr) {
        return;
    }
    auto* logger = new CLogger();  // lives until the process ends
    logger->Setup(logDir, limits);
    g_logger = logger;
}

void InitLogger(const std::string& logDir) {
    InitLoggerWithLimits(logDir, LogLimits());
}

QString FormatLogLine(qint64 epochSeconds, const char* file, int line, const QString& message) {
    // One multi-argument arg(): a "%1" inside the message is never substituted.
    return QString("[%1] [%2 : %3]\t%4\n")
        .arg(FormatTime(epochSeconds), QString("%1").arg(line, 5), QString::fromLatin1(file),
             message);
}

void WriteLog(int targets, const char* file, int line, const QString& message) {
    const QByteArray utf8 =
        FormatLogLine(static_cast<qint64>(time(nullptr)), file, line, message).toUtf8();
    if (targets & LOG_STDOUT) {
        fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    }
    if ((targets & LOG_FILE) && g_logger != nullptr) {
        g_logger->Write(utf8.toStdString());
    }
}
