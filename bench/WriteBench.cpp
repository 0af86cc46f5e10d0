// "write": adds generated documents to a new index on one thread through the
// index service's own writer (BenchIndexWriter.h: CIndex on its host thread,
// writes without waiting, the writer's batch commits, commit and merge timers,
// and FlushAndSync at the end, which the timing includes), and prints
// {"cipher","docs","docs_per_s","mb_per_s"}. The writer always encrypts with the
// installation's index key, so "cipher" is true. Two rounds, each into a new
// index; the faster is printed. Documents are about 2 KB of text from a
// fixed-seed generator; MB is 10^6 bytes of stored content (base name and text).
// The index key and settings are the bench's own, in the folder's "xdg-data" and
// "xdg-config". Usage: write [docs [folder]] (20000 docs, a new folder below the
// system's temporary folder by default).
#include "WriteBench.h"

#include "BenchFolder.h"
#include "BenchIndexWriter.h"
#include "BenchOutput.h"
#include "BenchText.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "DocFile.h"
#include "settings/SettingAccess.h"
#include "store/IndexFormat.h"

namespace {

constexpr int kDefaultDocs = 20000;
constexpr int kDocumentChars = 2000;
constexpr int kRounds = 2;

using Documents = std::vector<boost::shared_ptr<CDocFile>>;

// Documents below volume; megabytes gets the size of what the index stores.
Documents MakeDocuments(int count, const QString& volume, double& megabytes) {
    std::mt19937 generator(20240601);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(2, 9);
    std::vector<QString> words(4000);
    for (QString& word : words) {
        for (int i = length(generator); i > 0; --i) {
            word += QChar(letter(generator));
        }
    }
    Documents documents;
    megabytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = QString("document%1").arg(i);
        const QString text = MakeBenchText(words, generator, kDocumentChars);
        megabytes += MakeIndexContent(name, text).toUtf8().size() / 1e6;
        documents.push_back(CBenchIndexWriter::TextDocument(
            QString("%1/folder%2/%3.txt").arg(volume).arg(i % 50).arg(name), text));
    }
    return documents;
}

// Seconds to write every document into a new index in indexDir; negative when
// the index did not open or refused a document (reported).
double TimeWrites(const Documents& documents, const QString& volume, const QString& indexDir) {
    CBenchIndexWriter writer(volume, indexDir);
    if (!writer.IsOpen()) {
        std::fprintf(stderr, "serlix-bench write: the index in %s does not open\n",
                     indexDir.toUtf8().constData());
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& doc : documents) {
        if (!writer.Add(doc)) {
            std::fprintf(stderr, "serlix-bench write: the writer refused a document\n");
            return -1;
        }
    }
    writer.Finish();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

}  // namespace

int RunWriteBench(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultDocs;
    if (count <= 0) {
        std::fprintf(stderr, "usage: serlix-bench write [docs [folder]]\n");
        return 2;
    }
    QTemporaryDir scratch(QDir::tempPath() + "/write-bench-XXXXXX");
    const QString folder =
        argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : scratch.path();
    const QString volume = folder + "/volume";
    if (folder.isEmpty() || !UseBenchDataRoot(folder) || !QDir().mkpath(volume)) {
        std::fprintf(stderr, "serlix-bench write: no folder to write in\n");
        return 1;
    }
    int appArgc = 1;
    QCoreApplication app(appArgc, argv);
    InitSettings();
    double megabytes = 0;
    const Documents documents = MakeDocuments(count, volume, megabytes);
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString indexDir = folder + QString("/round%1").arg(round);
        QDir(indexDir).removeRecursively();
        QDir().mkpath(indexDir);
        const double seconds = TimeWrites(documents, volume, indexDir);
        if (seconds < 0) {
            return 1;
        }
        // The fastest round counts, which keeps other work on the machine out of it.
        best = std::max(best, count / seconds);
    }
    std::fprintf(BenchOut(),
                 "{\"cipher\": true, \"docs\": %d, \"docs_per_s\": %.0f, \"mb_per_s\": %.2f}\n",
                 count, best, best * megabytes / count);
    return 0;
}
