// The text catalogue: folder scan (display names read in parallel), text loading
// and lookups. See Language.h for the file format.
#include "filetypes/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>
#include <utility>
#include <vector>

namespace {

const QString kFallbackLanguage = QStringLiteral("English");

CLanguage* g_instance = nullptr;

// Below this many files one thread reads them faster than a team starts: the 16
// shipped files take 3 ms on one thread and 17-30 ms on a team of eight on a busy
// machine.
constexpr int kParallelScanFiles = 64;

// Adds the text lines of a language file to texts (later lines win). The files are
// UTF-8 whatever the process locale says, so texts decode alike everywhere.
bool ReadTexts(const QString& path, QMap<QString, QString>& texts) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    static const QRegularExpression kTextLine(QStringLiteral("(\\d+)=(.*)"));
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString line;
    while (stream.readLineInto(&line)) {
        const QRegularExpressionMatch match = kTextLine.match(line);
        if (match.hasMatch()) {
            texts.insert(match.captured(1), match.captured(2));
        }
    }
    return true;
}

// The display name of a language file; empty when it has none.
QString ReadDisplayName(const QString& path) {
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(QStringLiteral("Info/Name")).toString();
}

QStringList ListLanguageFiles(const QString& folder) {
    // Without QDir::Hidden, dot files stay out; NoSymLinks skips links.
    QDir dir(folder, QStringLiteral("*.ini"), QDir::Name | QDir::IgnoreCase,
             QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    QStringList paths;
    for (const QFileInfo& info : dir.entryInfoList()) {
        paths.append(QDir::toNativeSeparators(info.absoluteFilePath()));
    }
    return paths;
}

}  // namespace

CLanguage::CLanguage(QObject* parent, const QString& language, const QString& folder)
    : QObject(parent), m_qstrFolder(folder) {
    SetLanguage(language);
}

bool CLanguage::CreateInstance(QObject* parent, const QString& language, const QString& folder) {
    if (g_instance == nullptr) {
        g_instance = new CLanguage(parent, language, folder);
        // The owner (the application object) deletes it; forget it then.
        QObject::connect(g_instance, &QObject::destroyed, [] { g_instance = nullptr; });
    }
    return true;
}

CLanguage* CLanguage::Instance() {
    return g_instance;
}

QString CLanguage::GetText(const QString& id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto current = m_mapTexts.constFind(id);
    if (current != m_mapTexts.constEnd()) {
        return current.value();
    }
    return m_mapFallbackTexts.value(id);
}

bool CLanguage::SetLanguage(const QString& language) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (language == m_qstrLanguage) {
        return true;
    }
    LoadLanguageList();
    if (!m_qslLanguages.contains(language)) {
        return false;
    }
    QMap<QString, QString> texts;
    if (!ReadTexts(m_mapLanguageFiles.value(language), texts)) {
        return false;
    }
    m_mapTexts.swap(texts);
    m_qstrLanguage = language;
    m_bRightToLeft = language.isRightToLeft();
    return true;
}

bool CLanguage::GetLanguage(QString& language) {
    std::lock_guard<std::mutex> lock(m_mutex);
    language = m_qstrLanguage;
    return !language.isEmpty();
}

int CLanguage::GetLanguages(QStringList& languages) {
    std::lock_guard<std::mutex> lock(m_mutex);
    languages = m_qslLanguages;
    return languages.size();
}

QString CLanguage::GetLanguageCode() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString path = m_mapLanguageFiles.value(m_qstrLanguage);
    if (path.isEmpty()) {
        return QString();
    }
    const QString baseName = QFileInfo(path).completeBaseName();
    const int dot = baseName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? baseName : baseName.left(dot);
}

bool CLanguage::IsRightToLeft() const {
    return m_bRightToLeft;
}

void CLanguage::LoadLanguageList() {
    const QStringList paths = ListLanguageFiles(m_qstrFolder);
    // Each worker reads a contiguous block of files into slots of its own: the INI
    // reader parses every file whole, the only cost of the scan worth spreading,
    // once there are enough files to pay for starting the team.
    std::vector<QString> names(static_cast<size_t>(paths.size()));
    const int count = paths.size();
#pragma omp parallel for schedule(static) if (count >= kParallelScanFiles)
    for (int i = 0; i < count; ++i) {
        names[static_cast<size_t>(i)] = ReadDisplayName(paths.at(i));
    }
    // In file-name order, the first file of a display name keeps it.
    QMap<QString, QString> files;
    for (int i = 0; i < count; ++i) {
        const QString& name = names[static_cast<size_t>(i)];
        if (!name.isEmpty() && !files.contains(name)) {
            files.insert(name, paths.at(i));
        }
    }
    m_qslLanguages = files.keys();
    m_mapLanguageFiles.swap(files);
    const auto english = m_mapLanguageFiles.constFind(kFallbackLanguage);
    if (english != m_mapLanguageFiles.constEnd()) {
        ReadTexts(english.value(), m_mapFallbackTexts);
    }
}
