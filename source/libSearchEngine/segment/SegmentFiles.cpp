// Locating and reading the word segmenter's data files (see SegmentFiles.h).
#include "segment/SegmentFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <charconv>
#include <cmath>

namespace {

const char kSegmentSubDir[] = "resources/segment";

QString ProgramDir() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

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
    const QString programDir = ProgramDir();
    QStringList candidates;
    if (!programDir.isEmpty()) {
        candidates << QDir(programDir).filePath(kSegmentSubDir)
                   << QDir(programDir).filePath(QStringLiteral("../") + kSegmentSubDir);
    }
    candidates << QStringLiteral(SX_SEGMENT_BUILD_DIR);
    for (const QString& dir : candidates) {
        if (QFileInfo::exists(SegmentFilesIn(dir).mainDict)) {
            return QDir::cleanPath(dir);
        }
    }
    return QDir::cleanPath(candidates.last());
}

bool ReadTextLines(const QString& path, std::vector<TextLine>& lines, std::string& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = (path + QStringLiteral(": ") + file.errorString()).toStdString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = (path + QStringLiteral(": ") + file.errorString()).toStdString();
        return false;
    }
    lines.clear();
    int number = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        ++number;
        const QByteArray line = raw.endsWith('\r') ? raw.left(raw.size() - 1) : raw;
        if (!line.trimmed().isEmpty()) {
            lines.push_back({number, line.toStdString()});
        }
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size()) {
        size_t end = line.find(separator, start);
        if (end == std::string::npos) {
            end = line.size();
        }
        if (end > start) {
            fields.push_back(line.substr(start, end - start));
        }
        start = end + 1;
    }
    return fields;
}

bool ParseNumber(const std::string& field, double& value) {
    if (field.empty()) {
        return false;
    }
    // from_chars ignores the C locale, which QCoreApplication sets from the environment.
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}
