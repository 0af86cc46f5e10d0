// Runs sxformathelper as the document reader does: a real child process given a
// segment the test created (header 0 and 1, like the creator writes it) and a
// document; the answer is read back from the segment afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstring>
#include <string>

#include "shm/ShareMemMgr.h"

namespace sxtest {

struct FormatRun {
    int exitCode = -1;
    QByteArray errorOutput;  // standard error: the four lines of an unusable segment
    int32_t count = -1;      // offset 0 of the segment after the run
    std::string text;        // the count's bytes at offset 4
    int32_t second = -1;     // offset 4 as a number (1 when nothing was written there)
};

// program: the built sxformathelper unless given (a copy elsewhere, say).
inline FormatRun RunFormatHelper(
    const QStringList& arguments, const QString& program = QStringLiteral(SX_FORMAT_PROGRAM),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    FormatRun run;
    if (!process.waitForStarted(30000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "sxformathelper did not finish";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errorOutput = process.readAllStandardError();
    return run;
}

// The document extracted through a fresh segment of segmentSize bytes.
inline FormatRun ExtractThroughSegment(
    const QString& document, size_t segmentSize = 1 << 20,
    const QString& program = QStringLiteral(SX_FORMAT_PROGRAM),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    CShareMemMgr segment;
    if (!segment.CreateUnique(segmentSize)) {
        ADD_FAILURE() << "cannot create a segment";
        return FormatRun();
    }
    const int32_t header[2] = {0, 1};
    std::memcpy(segment.GetAddress(), header, qMin(sizeof(header), segmentSize));
    FormatRun run = RunFormatHelper({QString::fromStdString(segment.GetName()), document}, program,
                                    environment);
    std::memcpy(&run.count, segment.GetAddress(), sizeof(run.count));
    if (segmentSize >= 8) {
        std::memcpy(&run.second, segment.GetAddress() + 4, sizeof(run.second));
    }
    if (run.count > 0 && size_t(run.count) <= segmentSize - 4) {
        run.text.assign(segment.GetAddress() + 4, size_t(run.count));
    }
    return run;
}

}  // namespace sxtest
