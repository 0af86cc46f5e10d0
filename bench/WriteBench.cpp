// "write": adds generated documents to a new index database on one thread, once
// without a key (SQLite's own VFS) and once encrypted (the index key and the
// cipher VFS), and prints {"cipher","docs","docs_per_s","mb_per_s"} for each.
// Both runs take the writer's path through the database: the index set-up, the
// writer's set-up and prepared statements, every document inside the one open
// transaction, a commit after every 301 documents, a merge (a log fold
// that truncates the log) after every 20 commits and once at the end, which the
// timing includes. Two rounds; the faster of each mode is printed. Documents are about 2 KB of text
// from a fixed-seed generator; MB is 10^6 bytes of document text. Usage: write [docs [folder]]
// (20000 docs, a new folder below the temp folder by default).
#include "WriteBench.h"

#include "BenchOutput.h"
#include "RawIndexWriter.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/AppPath.h"
#include "store/IdxSQLite3DB.h"
#include "store/IdxSQLite3Exception.h"
#include "store/IndexFormat.h"
#include "store/IndexSchema.h"

namespace {

constexpr int kDefaultDocs = 20000;
constexpr int kDocumentChars = 2000;
constexpr int kRounds = 2;

struct Document {
    QString path;
    QString suffix;
    QString content;
};

std::vector<Document> MakeDocuments(int count) {
    std::mt19937 generator(20240601);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(2, 9);
    std::vector<QString> words(4000);
    for (QString& word : words) {
        for (int i = length(generator); i > 0; --i) {
            word += QChar(letter(generator));
        }
    }
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::vector<Document> documents(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Document& doc = documents[static_cast<size_t>(i)];
        doc.path = QString("/bench/folder%1/document%2.txt").arg(i % 50).arg(i);
        doc.suffix = "txt";
        QString text;
        while (text.size() < kDocumentChars) {
            text += words[pick(generator)] + (pick(generator) % 12 == 0 ? "\n" : " ");
        }
        doc.content = MakeIndexContent(QString("document%1").arg(i), text);
    }
    return documents;
}

void OpenDatabase(CIdxSQLite3DB& db, const QString& file, bool cipher) {
    if (cipher) {
        OpenIndexDatabase(db, file, false);
        return;
    }
    db.Open(file.toUtf8().constData(), false, QByteArray(), true);
    db.Configure(SETUP_INDEX);
}

// Seconds to add every document to a new database in folder.
double TimeWrites(const std::vector<Document>& documents, const QString& folder, bool cipher) {
    const QString file = folder + (cipher ? "/cipher.sxi" : "/plain.sxi");
    CIdxSQLite3DB db;
    OpenDatabase(db, file, cipher);
    const auto start = std::chrono::steady_clock::now();
    CRawIndexWriter writer(db);
    for (size_t i = 0; i < documents.size(); ++i) {
        const Document& doc = documents[i];
        writer.Add(static_cast<qint64>(i) + 1, doc.path, doc.suffix, doc.content);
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
    QTemporaryDir scratch(GetTempPath("write-bench-XXXXXX"));
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        std::fprintf(stderr, "serlix-bench write: no folder to write in\n");
        return 1;
    }
    const std::vector<Document> documents = MakeDocuments(count);
    double megabytes = 0;
    for (const Document& doc : documents) {
        megabytes += doc.content.toUtf8().size() / 1e6;
    }
    try {
        // Rounds alternate the two modes; the fastest round of each counts, which
        // keeps other work on the machine out of the figures.
        double best[2] = {0, 0};
        for (int round = 0; round < kRounds; ++round) {
            for (const bool cipher : {false, true}) {
                const QString roundFolder = folder + QString("/round%1").arg(round);
                QDir().mkpath(roundFolder);
                const double seconds = TimeWrites(documents, roundFolder, cipher);
                best[cipher] = std::max(best[cipher], count / seconds);
            }
        }
        for (const bool cipher : {false, true}) {
            std::fprintf(
                BenchOut(),
                "{\"cipher\": %s, \"docs\": %d, \"docs_per_s\": %.0f, \"mb_per_s\": %.2f}\n",
                cipher ? "true" : "false", count, best[cipher], best[cipher] * megabytes / count);
        }
    } catch (const CIdxSQLite3Exception& e) {
        std::fprintf(stderr, "serlix-bench write: %s\n", e.Message());
        return 1;
    }
    return 0;
}
