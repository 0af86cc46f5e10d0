// Shared set-up of the bookmark tests: the test language pack as the process's
// text catalogue (texts show as their ids; the ones the bookmark dialogs fill in
// keep their "%1" and "%2", so a box shows what was put in), a bookmark file of the
// test's own making, and what the file holds.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

#include "ModalDriver.h"
#include "QtPrinters.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace sxtest {

class BookmarkTest : public ::testing::Test {
protected:
    // The language comes first: the tests' dialogs are members, made before SetUp.
    BookmarkTest();
    void SetUp() override;
    void TearDown() override;

    // The bookmark file's path; removed (and every copy kept aside) before each test.
    static QString FilePath();
    static QByteArray FileText();
    static void WriteBookmarkFile(const QByteArray& text);
    // The files kept aside beside the bookmark file.
    static QStringList KeptAside();
    // The file's text with each distinct id replaced by "#1", "#2"… in order of
    // appearance, so golden texts do not depend on the clock.
    static QString NumberedIds(const QByteArray& text);

    // The column-0 texts of an item's children, or of a list's rows in their order.
    static QStringList ChildTexts(const QTreeWidgetItem* item);
    static QStringList RowTexts(const QTreeWidget* list, int column = 0);

    std::unique_ptr<ModalDriver> m_driver;
};

// <?xml ...?> then the given elements inside a root titled "Bookmarks".
QByteArray BookmarkXml(const char* body);

}  // namespace sxtest
