// Locating and reading the word segmenter's data files (see SegmentFiles.h).
#include "segment/SegmentFiles.h"

#include "core/AppPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace {

// Names the data files, finds their folder and turns their bytes into lines, fields and numbers
// for the classes that parse them. ReadTextLines loads a whole file into one buffer and walks it
// with ForEachLine; a handler can then use SplitFields and ParseNumber on the line it gets. The
// views handed along point into that buffer, so a handler must copy whatever it keeps.
const char kSegmentSubDir[] = "resources/segment";

}  // namespace

SegmentFiles SegmentFilesIn(const QString& dir) {
    const QDir folder(dir);
    SegmentFiles files;
    files.mainDict = folder.filePath(QStringLiteral("dict.txt"));
    files.hmmModel = folder.filePath(QStringLiteral("hmm_model.utf8"));
    files.userDict = folder.filePath(QStringLiteral("user.dict.utf8"));
    files.idfTable = folder.filePath(QStringLiteral("idf.txt"));
    files.stopWords = folder.filePath(QStringLiteral("stop_words.utf8"));
    return files;
}

QString FindSegmentDir() {
    // The main dictionary marks the folder; the others sit beside it.
    const QString mainDict = FindInstalledFile(QStringLiteral("%1/dict.txt").arg(kSegmentSubDir),
                                               QStringLiteral(SX_SEGMENT_BUILD_DIR "/dict.txt"));
    return QFileInfo(mainDict).path();
}

std::string_view TrimAscii(std::string_view line) {
    // The set is spelled out so that neither the locale nor a UTF-8 byte above 0x7F can count as
    // space; an ideographic space (U+3000) therefore stays.
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!line.empty() && isSpace(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isSpace(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

bool ReadDataFile(const QString& path, QByteArray& bytes, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = (path + QStringLiteral(": ") + file.errorString()).toStdString();
        return false;
    }
    bytes = file.readAll();
    // readAll has no failure result of its own, so a read that breaks off shows only here; bytes
    // may then hold part of the file.
    if (file.error() != QFileDevice::NoError) {
        error = (path + QStringLiteral(": ") + file.errorString()).toStdString();
        return false;
    }
    return true;
}

bool ForEachLine(std::string_view text, const LineHandler& onLine) {
    int number = 0;
    // With <=, text that ends in a line break yields one more, empty line, which is skipped as
    // blank.
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Blank lines are counted too, so the numbers in error messages match the file.
        ++number;
        if (!TrimAscii(line).empty() && !onLine(number, line)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ReadTextLines(const QString& path, std::string& error, const LineHandler& onLine) {
    QByteArray bytes;
    return ReadDataFile(path, bytes, error) &&
           ForEachLine(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       onLine);
}

LineFields SplitFields(std::string_view line, char separator) {
    LineFields fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(separator, start);
        if (end == std::string_view::npos) {
            end = line.size();
        }
        // Repeated, leading and trailing separators give empty pieces. count runs on past kMax: "a
        // b c d e" puts a, b, c, d in items, e in last and 5 in count.
        if (end > start) {
            fields.last = line.substr(start, end - start);
            if (fields.count < LineFields::kMax) {
                fields.items[fields.count] = fields.last;
            }
            ++fields.count;
        }
        start = end + 1;
    }
    return fields;
}

bool ParseNumber(std::string_view field, double& value) {
    if (field.empty()) {
        return false;
    }
    // from_chars ignores the C locale, which QCoreApplication sets from the environment.
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    // Refuses trailing text ("3x") as well as "inf" and "nan", which from_chars accepts; value may
    // already be overwritten by then.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}
