// The hostile set's cases (see HostileSet.h).
#include "HostileSet.h"

#include "BenchText.h"
#include "HostileDocuments.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// Writes the folder of one named case, then the list of files a search should find in it.
// BuildHostileCase looks the name up in kCases, writes the three common good files, runs the
// case's own builder and writes the list last. One Goods vector passes through these steps and
// collects an entry per good file. The first step that fails ends the build, and files written so
// far stay.
constexpr qint64 kMiB = 1024 * 1024;

// Words an OCR engine reads back reliably from a clean page.
const char* const kScannedWords[] = {"Pineapple", "Elephant", "Mountain", "Harbour", "Lantern",
                                     "Volcano",   "Blanket",  "Cucumber", "Dolphin", "Engineer",
                                     "Falcon",    "Giraffe",  "Hammock",  "Iceberg", "Jasmine"};

struct GoodFile {
    QString path;  // relative to the case folder
    QString word;
};

using Goods = std::vector<GoodFile>;

void Fail(const QString& message) {
    std::fprintf(stderr, "serlix-bench hostile: %s\n", message.toUtf8().constData());
}

// Replaces the content of an existing file; a short write counts as a failure.
bool WriteText(const QString& path, const QString& text) {
    QFile file(path);
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A word of letters only, unique to the case and the file.
QString GoodWord(const QString& caseName, const char* which) {
    return QStringLiteral("zq") + QString(caseName).remove('_') + QLatin1String(which);
}

// Two text files and a Word document, each with a word of its own.
bool WriteGoodFiles(const QString& caseName, const QString& folder, Goods& goods) {
    const char* const kWhich[] = {"alpha", "bravo", "charlie"};
    const QString kSuffixes[] = {".txt", ".txt", ".docx"};
    for (int i = 0; i < 3; ++i) {
        // For huge_image the first entry is good-1.txt with the word zqhugeimagealpha.
        const GoodFile good{QStringLiteral("good-%1%2").arg(i + 1).arg(kSuffixes[i]),
                            GoodWord(caseName, kWhich[i])};
        const QString text =
            QStringLiteral("A good document beside hostile ones holds %1.\n").arg(good.word);
        const QString path = QDir(folder).filePath(good.path);
        if (!(i < 2 ? WriteText(path, text) : WriteDocx(path, text))) {
            return false;
        }
        goods.push_back(good);
    }
    return true;
}

// Adds nothing to goods; the parameter is there to fit HostileCase::build. Decoded at one byte a
// pixel, the PNG alone would take 1,024,000,000 bytes.
bool BuildHugeImage(const QString& folder, Goods&) {
    const QDir dir(folder);
    return WriteHugePng(dir.filePath("huge.png"), 32000, 32000) &&
           WriteHugeJpeg(dir.filePath("huge.jpg"), 30000, 30000);
}

bool BuildBigMindMap(const QString& folder, Goods&) {
    return WriteMindMap(QDir(folder).filePath("big.mm"), 120 * kMiB);
}

bool BuildArchiveBomb(const QString& folder, Goods&) {
    const QDir dir(folder);
    // Each inner zip of the nested archive unpacks to 4 x 256 MiB = 1 GiB, so its full size shows
    // only when summed across all eight.
    return WriteZipBomb(dir.filePath("bomb.zip"), 32, 256 * kMiB) &&
           WriteNestedBomb(dir.filePath("nested.tar.bz2"), 8, 4, 256 * kMiB);
}

bool BuildSparsePdf(const QString& folder, Goods& goods) {
    const QDir dir(folder);
    // The sparse file gets no entry in goods, so it does not count as a good file.
    if (!WriteSparsePdf(dir.filePath("sparse.pdf"), 1024 * kMiB)) {
        return false;
    }
    for (const char* word : kScannedWords) {
        // The page is given the word as spelled in the table, but the file name and the listed
        // word are lower case: Pineapple gives scan-pineapple.pdf and pineapple.
        const GoodFile good{QStringLiteral("scan-%1.pdf").arg(QString(word).toLower()),
                            QString::fromLatin1(word).toLower()};
        if (!WriteScannedPdf(dir.filePath(good.path), QString::fromLatin1(word))) {
            return false;
        }
        goods.push_back(good);
    }
    return true;
}

bool BuildManyFiles(const QString& folder, Goods&) {
    const std::vector<QString> words = {"index", "service", "folder",   "document", "search",
                                        "quiet", "control", "ordinary", "text",     "file"};
    // The fixed seed starts each run from the same state. The generator lives outside the loop so
    // that the files draw on one continuing sequence; made inside, it would restart for each file.
    std::mt19937 generator(7);
    for (int i = 0; i < 1000; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("plain-%1.txt").arg(i));
        if (!WriteText(path, MakeBenchText(words, generator, 2000))) {
            return false;
        }
    }
    return true;
}

struct HostileCase {
    const char* name;
    bool (*build)(const QString& folder, Goods& goods);
};

// The order here is the order HostileCaseNames returns.
const HostileCase kCases[] = {
    {"huge_image", BuildHugeImage},     {"big_mindmap", BuildBigMindMap},
    {"archive_bomb", BuildArchiveBomb}, {"sparse_pdf", BuildSparsePdf},
    {"many_files", BuildManyFiles},
};

bool WriteGoodList(const QString& folder, const Goods& goods) {
    QString list;
    for (const GoodFile& good : goods) {
        // Nothing is escaped, so a path or word must hold no tab or newline.
        list += good.path + '\t' + good.word + '\n';
    }
    return WriteText(GoodListPath(folder), list);
}

}  // namespace

QStringList HostileCaseNames() {
    QStringList names;
    for (const HostileCase& hostile : kCases) {
        names << QString::fromLatin1(hostile.name);
    }
    return names;
}

QString GoodListPath(const QString& folder) {
    // cleanPath drops a trailing slash: /tmp/x/ gives /tmp/x.good, where plain appending would put
    // the list inside the folder as /tmp/x/.good.
    return QDir::cleanPath(folder) + QStringLiteral(".good");
}

bool BuildHostileCase(const QString& name, const QString& folder) {
    for (const HostileCase& hostile : kCases) {
        if (name != QLatin1String(hostile.name)) {
            continue;
        }
        Goods goods;
        // The folder must exist before the files are written, and the list needs the entries the
        // builder adds. mkpath also succeeds on an existing folder, whose other files are left in
        // place.
        const bool built = QDir().mkpath(folder) && WriteGoodFiles(name, folder, goods) &&
                           hostile.build(folder, goods) && WriteGoodList(folder, goods);
        if (!built) {
            Fail(QStringLiteral("cannot write the case %1 into %2").arg(name, folder));
        }
        return built;
    }
    Fail(QStringLiteral("no case %1").arg(name));
    return false;
}
