// "rules": stores the benchmark's index rules for the folder DIR (every type that
// document text access reads indexed below DIR only; the walk fenced out of every
// other folder: BenchService.h) into the settings store of the data root under
// XDG_DATA_HOME, which must be set, so that a user's own data root is never
// touched. Prints {"root","index_dir"}.
//
// Usage: rules --root DIR. Main thread.
#include "IndexRulesTool.h"

#include "BenchOutput.h"
#include "BenchService.h"
#include "SearchTiming.h"

#include <sys/stat.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench rules: %s\n", message.toUtf8().constData());
}

QString RootArgument(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[1], "--root") != 0) {
        Fail("usage: rules --root DIR (with XDG_DATA_HOME set)");
        return QString();
    }
    const QString root = QFileInfo(QFile::decodeName(argv[2])).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        Fail(QStringLiteral("no folder %1").arg(QFile::decodeName(argv[2])));
        return QString();
    }
    return root;
}

}  // namespace

int RunIndexRulesTool(int argc, char** argv) {
    const QString root = RootArgument(argc, argv);
    if (root.isEmpty()) {
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) {
        Fail("XDG_DATA_HOME is not set: the rules go only into a data root named for them");
        return 2;
    }
    umask(077);
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    const QString indexDir = CBenchService::WriteIndexRules(root);
    if (indexDir.isEmpty()) {
        return 1;
    }
    std::fprintf(BenchOut(), "{\"root\": %s, \"index_dir\": %s}\n", JsonString(root).constData(),
                 JsonString(indexDir).constData());
    return 0;
}
