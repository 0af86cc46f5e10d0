// Entries of libsxformatreaders.so: the argument decoder and the readers of every
// kind (see FormatModules.h).
#include <QByteArray>
#include <QString>
#include <string>

#include "FormatDispatch.h"
#include "FormatModules.h"

// Wraps Qt-based work in C entries: each converts its argument to a QString, computes UTF-8 bytes
// and hands them to the caller's sink inside RunModuleEntry.
int SxDecodeLocalArgument(const char* argument, const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        const QByteArray utf8 = QString::fromLocal8Bit(argument).toUtf8();
        sink->assign(sink->context, utf8.constData(), size_t(utf8.size()));
        return true;
    });
}

// The path's length comes from pathSize, not from a terminating NUL.
int SxExtractAnswer(const char* path, size_t pathSize, const SxModuleSink* sink) {
    return RunModuleEntry(sink, [&] {
        const QByteArray answer = ExtractAnswer(QString::fromUtf8(path, int(pathSize)));
        sink->assign(sink->context, answer.constData(), size_t(answer.size()));
        return true;
    });
}
