// The bookmark file as the dialogs keep it: the text of a new file and of one with
// groups and bookmarks (golden, ids numbered), owner-only and written whole; how
// hand-edited elements read; a damaged file kept aside, with the user told once;
// and the merges that bring a shown tree up to date with a freshly loaded one when
// ids repeat, leaving nothing that points into the discarded document.
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTreeWidget>
#include <memory>

#include "BookmarkFixture.h"
#include "TestEnvironment.h"
#include "bookmark/BookmarkDialog.h"
#include "bookmark/BookmarkFile.h"
#include "bookmark/BookmarkItems.h"
#include "bookmark/BookmarkManagerDialog.h"

namespace {

using sxtest::BookmarkXml;
using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

class BookmarkFileTest : public sxtest::BookmarkTest {};

TEST_F(BookmarkFileTest, FirstUseWritesTheEmptyRootOwnerOnly) {
    CBookmarkDialog dialog(nullptr);
    ASSERT_TRUE(dialog.LoadBookmarks());
    EXPECT_EQ(FileText(), QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                     "<bookmarks title=\"⟦1358⟧\"/>\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(FilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(m_driver->Records().isEmpty());
}

TEST_F(BookmarkFileTest, GroupsAndBookmarksAreWrittenIndentedWithEscapes) {
    WriteBookmarkFile(BookmarkXml("    <group id=\"10\" title=\"Work &amp; play\"/>\n"));
    CBookmarkDialog dialog(nullptr);
    dialog.LoadBookmarks();
    auto* tree = dialog.findChild<QTreeWidget*>("m_treeGroup");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    dialog.SetBookmark("/docs/a \"b\" <c>.txt", 42, "alpha");
    dialog.onAddGroup();  // below "Work & play", named after the document
    dialog.onAccepted();
    EXPECT_EQ(NumberedIds(FileText()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<bookmarks title=\"Bookmarks\">\n"
              "    <group id=\"#1\" title=\"Work &amp; play\">\n"
              "        <group id=\"#2\" title=\"a &quot;b&quot; &lt;c&gt;\">\n"
              "            <bookmark id=\"#3\" title=\"a &quot;b&quot; &lt;c&gt; [alpha]\">\n"
              "                <pos>42</pos>\n"
              "                <path>/docs/a \"b\" &lt;c&gt;.txt</path>\n"
              "            </bookmark>\n"
              "        </group>\n"
              "    </group>\n"
              "</bookmarks>\n");
}

// Hand-edited bookmarks read with their defaults; foreign elements are skipped and
// a root of another name is still the root.
TEST_F(BookmarkFileTest, HandEditedElementsReadWithDefaults) {
    const struct {
        const char* element;
        const char* title;
        const char* fileName;
        int pos;
    } kCases[] = {
        {"<bookmark id=\"1\" title=\"full\"><pos>7</pos><path>/d/full.txt</path></bookmark>",
         "full", "full.txt", 7},
        {"<bookmark id=\"2\"><path>/d/untitled.txt</path></bookmark>", "", "untitled.txt", 0},
        {"<bookmark title=\"negative\"><pos>-5</pos><path>/d/n.txt</path></bookmark>", "negative",
         "n.txt", 0},
        {"<bookmark title=\"word\"><pos>abc</pos></bookmark>", "word", "", 0},
        {"<Bookmark title=\"capital\"/>", nullptr, nullptr, 0},
        {"<note title=\"foreign\"/>", nullptr, nullptr, 0},
    };
    for (const auto& c : kCases) {
        WriteBookmarkFile(QByteArray("<Library title=\"mine\">") + c.element + "</Library>");
        CBookmarkManagerDialog manager(nullptr);
        manager.LoadBookmarks();
        auto* list = manager.findChild<QTreeWidget*>("m_treeBookmark");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->columnCount(), 3);
        if (c.title == nullptr) {
            EXPECT_EQ(list->topLevelItemCount(), 0) << c.element;
            continue;
        }
        ASSERT_EQ(list->topLevelItemCount(), 1) << c.element;
        EXPECT_EQ(list->topLevelItem(0)->text(0), c.title) << c.element;
        EXPECT_EQ(list->topLevelItem(0)->text(1), c.fileName) << c.element;
        int emitted = -1;
        QObject::connect(&manager, &CBookmarkManagerDialog::msgShowFile,
                         [&emitted](const QString&, int pos) { emitted = pos; });
        manager.onBookmarkDoubleClicked(list->topLevelItem(0), 0);
        EXPECT_EQ(emitted, c.pos) << c.element;
    }
    EXPECT_TRUE(m_driver->Records().isEmpty());
}

// A file that cannot be read is moved aside with its bytes before the empty list is
// written, and the user is told once, with both names.
TEST_F(BookmarkFileTest, DamagedFileIsKeptAsideAndTheUserToldOnce) {
    const QByteArray kDamaged[] = {"<bookmarks><group id=\"1\"", "", "<?xml version=\"1.0\"?>",
                                   "<a></b>"};
    for (const QByteArray& damaged : kDamaged) {
        WriteBookmarkFile(damaged);
        m_driver = std::make_unique<sxtest::ModalDriver>();
        CBookmarkDialog dialog(nullptr);
        dialog.LoadBookmarks();
        const QStringList aside = KeptAside();
        ASSERT_EQ(aside.size(), 1) << damaged.constData();
        EXPECT_TRUE(aside[0].contains(QRegularExpression("\\.broken-\\d{8}-\\d{6}$")));
        EXPECT_EQ(sxtest::ReadFile(aside[0]), damaged);
        EXPECT_TRUE(FileText().contains("<bookmarks title=\"⟦1358⟧\"/>"));
        ASSERT_EQ(m_driver->Records().size(), 1) << damaged.constData();
        EXPECT_EQ(m_driver->Records()[0].textIds, QStringList({"1049", "1491"}));
        EXPECT_EQ(m_driver->Records()[0].text, "⟦1491⟧" + FilePath() + "|" + aside[0]);
        // Read again, the new file is fine: nothing more to tell.
        dialog.LoadBookmarks();
        EXPECT_EQ(m_driver->Records().size(), 1);
        QFile::remove(aside[0]);
    }
}

// Where the damaged file cannot be moved (a folder the user may not write), it is
// left as it is: the user is told, and no save writes over it.
TEST_F(BookmarkFileTest, DamagedFileThatCannotBeMovedIsNeverWrittenOver) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes into any folder";
    }
    const QByteArray damaged = "<bookmarks><group";
    WriteBookmarkFile(damaged);
    const QString folder = QFileInfo(FilePath()).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    CBookmarkDialog dialog(nullptr);
    dialog.LoadBookmarks();
    dialog.SetBookmark("/d/a.txt", 1, "x");
    dialog.onAccepted();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(FileText(), damaged);
    EXPECT_TRUE(KeptAside().isEmpty());
    QStringList shown;
    for (const sxtest::ModalRecord& record : m_driver->Records()) {
        shown << record.textIds.join(' ');
    }
    EXPECT_EQ(shown, QStringList({"1049 1492", "1012 1490"}));
}

// Items of one document, for the merge tests: group and bookmark items whose ids
// are given in order ("5 5 7"), under a root item of the document's root.
struct Loaded {
    std::unique_ptr<XMLDocument> document = std::make_unique<XMLDocument>();
    QTreeWidgetItem root;
    QTreeWidget list;

    explicit Loaded(const QList<quint32>& ids) {
        document->Parse("<bookmarks/>");
        XMLElement* rootElement = document->RootElement();
        for (quint32 id : ids) {
            XMLElement* group = AppendBookmarkGroup(rootElement, id, QString("g%1").arg(id));
            AppendBookmarkGroup(group, id + 1000, QString("inner%1").arg(id));
            AppendBookmark(rootElement, id, QString("b%1").arg(id), id, QString("/d/%1").arg(id));
        }
        SetItemElement(&root, rootElement);
        LoadGroupItems(&root, rootElement);
        list.setColumnCount(3);
        LoadBookmarkItems(&list, rootElement, QString());
    }

    QSet<void*> Elements() const {
        QSet<void*> elements{document->RootElement()};
        VisitBookmarkElements(document->RootElement(), [&elements](XMLElement* element) {
            elements.insert(element);
            return true;
        });
        return elements;
    }
};

void CollectElements(const QTreeWidgetItem* item, QList<void*>& out) {
    out << ItemElement(item);
    for (int i = 0; i < item->childCount(); ++i) {
        CollectElements(item->child(i), out);
    }
}

TEST_F(BookmarkFileTest, MergesPairRepeatedIdsInOrderAndKeepNoStaleElement) {
    const struct {
        QList<quint32> shown;
        QList<quint32> loaded;
        int kept;  // shown items that stay (paired)
    } kCases[] = {
        {{5, 5, 7}, {5, 5, 7}, 3},    {{5, 5, 7}, {5, 7}, 2}, {{5, 7}, {5, 5, 7, 9}, 2},
        {{5, 5, 5}, {5}, 1},          {{}, {3, 3}, 0},        {{3, 3}, {}, 0},
        {{0, 0, 8}, {8, 0, 0, 0}, 3},
    };
    for (const auto& c : kCases) {
        auto shown = std::make_unique<Loaded>(c.shown);
        const QList<QTreeWidgetItem*> before = [&] {
            QList<QTreeWidgetItem*> items;
            for (int i = 0; i < shown->root.childCount(); ++i) {
                items << shown->root.child(i);
            }
            return items;
        }();
        Loaded fresh(c.loaded);
        MergeGroupItems(&fresh.root, &shown->root);
        MergeBookmarkItems(&fresh.list, &shown->list);
        shown->document.reset();  // the discarded document

        ASSERT_EQ(shown->root.childCount(), c.loaded.size());
        ASSERT_EQ(shown->list.topLevelItemCount(), c.loaded.size());
        QList<void*> elements;
        CollectElements(&shown->root, elements);
        for (int i = 0; i < shown->list.topLevelItemCount(); ++i) {
            elements << ItemElement(shown->list.topLevelItem(i));
        }
        const QSet<void*> valid = fresh.Elements();
        for (void* element : elements) {
            EXPECT_TRUE(valid.contains(element));
        }
        QSet<void*> distinct(elements.begin(), elements.end());
        EXPECT_EQ(distinct.size(), elements.size()) << "two items share an element";
        int kept = 0;
        for (int i = 0; i < shown->root.childCount(); ++i) {
            QTreeWidgetItem* child = shown->root.child(i);
            kept += before.contains(child) ? 1 : 0;
            if (valid.contains(ItemElement(child))) {
                EXPECT_EQ(child->data(0, kBookmarkIdRole).toUInt(),
                          BookmarkElementId(ItemElement(child)));
            }
            EXPECT_EQ(child->childCount(), 1);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
