// The run of sxformathelper (see FormatExtractor.h).
#include "FormatExtractor.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <exception>
#include <new>
#include <string_view>

#include "../sxdoctext/SegmentAnswer.h"
#include "BuildConfig.h"
#include "FormatDispatch.h"
#include "shm/ShareMemMgr.h"

namespace {

// A segment must be larger than the header its creator wrote to take an answer.
constexpr size_t kMinUsableSegment = 8;

// Printed when the segment cannot take the answer; the second line is fixed.
constexpr const char* kNoSegmentLines[] = {
    "sxformathelper: the answer segment cannot be used",
    "1.3.2398",
    "sxformathelper: the segment is missing, cannot be mapped or holds 8 bytes or less",
    "sxformathelper: the text was not written",
};

void PrintNoSegment() {
    for (const char* line : kNoSegmentLines) {
        qDebug().noquote() << line;
    }
}

int RunSteps(const QStringList& arguments) {
    if (arguments.size() < 3) {
        return 1;
    }
    if (arguments.at(1) == QLatin1String("/eo")) {
        return 1;
    }
    CShareMemMgr segment;
    const bool usable = segment.open(arguments.at(1).toUtf8().constData()) &&
                        segment.GetAddress() != nullptr && segment.GetSize() > kMinUsableSegment;
    const QByteArray answer = ExtractAnswer(arguments.at(2));
    if (!usable) {
        PrintNoSegment();
        return 0;
    }
    WriteSegmentAnswer(segment.GetAddress(), segment.GetSize(),
                       std::string_view(answer.constData(), size_t(answer.size())));
    return 0;
}

}  // namespace

void initExtractorApplication() {
    const QString folder = QCoreApplication::applicationDirPath();
    QDir::setCurrent(folder);
    QCoreApplication::addLibraryPath(folder);
    QCoreApplication::addLibraryPath(QStringLiteral("%1/%2").arg(folder, QStringLiteral("lib")));
    QCoreApplication::setApplicationName(QStringLiteral(SX_APP_NAME));
    QCoreApplication::setApplicationVersion(QStringLiteral(SX_APP_VERSION));
    QCoreApplication::setOrganizationDomain(QStringLiteral(SX_ORG_DOMAIN));
    QCoreApplication::setOrganizationName(QStringLiteral(SX_ORG_NAME));
}

int extractorMain(int argc, char** argv) {
    // Never run with borrowed rights: a set-id start could read others' files.
    if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) {
        return 1;
    }
    QCoreApplication application(argc, argv);
    initExtractorApplication();
    try {
        return RunSteps(QCoreApplication::arguments());
    } catch (const std::exception&) {
        // The caller sees the count its segment already holds (0): no text.
    }
    return 1;
}
