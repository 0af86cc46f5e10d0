// Set-up of the bookmark tests (see the header).
#include "BookmarkFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTreeWidget>

#include "TestEnvironment.h"
#include "TestLanguagePack.h"
#include "bookmark/BookmarkFile.h"
#include "filetypes/Language.h"

namespace sxtest {

namespace {

// The texts the bookmark code fills in, with their places kept.
const struct {
    int id;
    // The bar between %1 and %2 shows a test where the first value ends and the second begins.
    const char* text;
} kFilledTexts[] = {{1362, "⟦1362⟧%1"},
                    {1368, "⟦1368⟧%1"},
                    {1490, "⟦1490⟧%1|%2"},
                    {1491, "⟦1491⟧%1|%2"},
                    {1492, "⟦1492⟧%1|%2"}};

// Writes the whole test pack first, then swaps single entries of en.ini for the texts with places,
// so the other entries stay as the pack has them.
bool WriteLanguage(const QString& folder) {
    if (!WriteTestLanguagePack(folder)) {
        return false;
    }
    QString english = QString::fromUtf8(ReadFile(QDir(folder).filePath("en.ini")));
    for (const auto& filled : kFilledTexts) {
        // The line breaks on both sides make the match a whole entry, so 1362 cannot match the end
        // of a longer number. The text goes in with the last arg(), because a further one would
        // fill its own %1 and %2.
        english.replace(
            QStringLiteral("\n%1=%2\n").arg(filled.id).arg(PackText(filled.id)),
            QStringLiteral("\n%1=%2\n").arg(filled.id).arg(QString::fromUtf8(filled.text)));
    }
    return WriteFile(QDir(folder).filePath("en.ini"), english.toUtf8());
}

bool UseLanguage() {
    // The language is one object for the process: the first test creates it and later ones reuse
    // it.
    if (CLanguage::Instance() != nullptr) {
        return true;
    }
    const QString folder = MakeTempDir(QStringLiteral("language"));
    return WriteLanguage(folder) &&
           CLanguage::CreateInstance(nullptr, QStringLiteral("English"), folder);
}

}  // namespace

BookmarkTest::BookmarkTest() {
    // The result is not looked at here, since a fatal assertion cannot be used in a constructor;
    // SetUp checks the instance instead.
    UseLanguage();
    // Done here and not in SetUp because members of derived fixtures, such as a dialog, are built
    // in between.
    QFile::remove(FilePath());
    for (const QString& aside : KeptAside()) {
        QFile::remove(aside);
    }
}

void BookmarkTest::SetUp() {
    ASSERT_NE(CLanguage::Instance(), nullptr);
    m_driver = std::make_unique<ModalDriver>();
}

void BookmarkTest::TearDown() {
    m_driver.reset();
}

QString BookmarkTest::FilePath() {
    return BookmarkFilePath();
}

QByteArray BookmarkTest::FileText() {
    return ReadFile(FilePath());
}

void BookmarkTest::WriteBookmarkFile(const QByteArray& text) {
    // Removed first so that the text goes into a new file, not one with the old file's
    // permissions.
    QFile::remove(FilePath());
    ASSERT_TRUE(WriteFile(FilePath(), text));
}

QStringList BookmarkTest::KeptAside() {
    const QFileInfo file(FilePath());
    QStringList paths;
    for (const QString& name :
         file.dir().entryList({file.fileName() + ".broken-*"}, QDir::Files | QDir::System)) {
        paths << file.dir().filePath(name);
    }
    return paths;
}

// Replaces each id by its order of first appearance, so that files can be compared whatever ids
// were drawn: 81, 17, 81 become #1, #2, #1.
QString BookmarkTest::NumberedIds(const QByteArray& text) {
    static const QRegularExpression id(QStringLiteral("id=\"(\\d+)\""));
    QString numbered = QString::fromUtf8(text);
    QStringList seen;
    QRegularExpressionMatch match;
    int from = 0;
    while ((match = id.match(numbered, from)).hasMatch()) {
        if (!seen.contains(match.captured(1))) {
            seen << match.captured(1);
        }
        const QString replacement =
            QStringLiteral("id=\"#%1\"").arg(seen.indexOf(match.captured(1)) + 1);
        numbered.replace(match.capturedStart(), match.capturedLength(), replacement);
        // The replacement may differ in length from the match, so the search goes on from its end
        // in the changed text.
        from = match.capturedStart() + replacement.size();
    }
    return numbered;
}

QStringList BookmarkTest::ChildTexts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) {
        texts << item->child(i)->text(0);
    }
    return texts;
}

QStringList BookmarkTest::RowTexts(const QTreeWidget* list, int column) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        texts << list->topLevelItem(i)->text(column);
    }
    return texts;
}

// The body brings its own indentation and must end with a line break, as the closing tag follows
// it directly.
QByteArray BookmarkXml(const char* body) {
    return QByteArray(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<bookmarks title=\"Bookmarks\">\n") +
           body + "</bookmarks>\n";
}

}  // namespace sxtest
