// The widget gallery (see Gallery.h).
#include "Gallery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "filetypes/Theme.h"

namespace {

// Held as UTF-8 bytes and converted where used. The submenu, a radio button, a line edit and the
// rich text share it, so right-to-left text shows up in each.
const char kHebrew[] = "חיפוש בכל הקבצים";
const char kChinese[] = "搜索全部文件";

// The name carries its own suffix, because this folder holds both PNG and SVG files.
QIcon Ico(const char* name) {
    return QIcon(QString(":/ICO/Resources/") + name);
}

// The suffix is added here, so the bare name can double as the text of the tree's Type column.
QIcon Mime(const char* name) {
    return QIcon(QString(":/icons/Resources/mime/") + name + ".svg");
}

}  // namespace

// Builds the window from the outside in: menu and toolbar first, then the three panels in a grid.
// The menu has to exist before MakeButtons runs, since the More button there opens the same one.
CGallery::CGallery() {
    setWindowTitle("Gallery");
    setWindowIcon(QIcon(":/ICO/SXGUI.ico"));
    // Owned by the window, which lets the menu bar and the More button both use it without either
    // deleting it.
    m_menu = new QMenu("&File", this);
    m_menu->addAction(Ico("new.png"), "New window");
    m_menu->addAction(Ico("save.svg"), "Save results");
    QAction* checked = m_menu->addAction("Word wrap");
    checked->setCheckable(true);
    checked->setChecked(true);
    m_menu->addSeparator();
    m_menu->addAction(Ico("recycle.png"), "Delete")->setEnabled(false);
    QMenu* sub = m_menu->addMenu(Ico("theme.png"), QString::fromUtf8("界面风格"));
    sub->addAction("Light");
    sub->addAction(QString::fromUtf8(kHebrew));
    menuBar()->addMenu(m_menu);
    menuBar()->addMenu("&View");
    menuBar()->addMenu(QString::fromUtf8("帮助"));
    QToolBar* tools = addToolBar("Toolbar");
    for (const char* name : {"back.svg", "forward.svg", "history.svg", "zoomin.svg", "zoomout.svg",
                             "zoom_reset.svg", "adv_search.svg", "regex_search.svg"}) {
        tools->addAction(Ico(name), name);
    }
    tools->addSeparator();
    tools->addAction(Ico("sync.png"), "sync")->setCheckable(true);
    // The action just added is the last one, so this turns on the sync button and shows a checked
    // tool beside plain ones.
    tools->actions().last()->setChecked(true);

    auto* central = new QWidget;
    auto* grid = new QGridLayout(central);
    grid->addWidget(MakeButtons(), 0, 0);
    grid->addWidget(MakeInputs(), 1, 0);
    // Spans both rows, so the views stand beside the buttons and the inputs together; the stretch
    // below gives this column the extra width.
    grid->addWidget(MakeViews(), 0, 1, 2, 1);
    grid->setColumnStretch(1, 1);
    setCentralWidget(central);
    resize(980, 640);
}

// Puts widgets in contrasting states next to each other: default and disabled, checked and
// unchecked, left-to-right and right-to-left. The box is returned without a parent and gets one
// when the constructor adds it to the grid.
QWidget* CGallery::MakeButtons() {
    auto* box = new QGroupBox(QString::fromUtf8("按钮 Buttons"));
    auto* layout = new QVBoxLayout(box);
    auto* ok = new QPushButton(QString::fromUtf8("确定 OK"));
    ok->setDefault(true);
    layout->addWidget(ok);
    auto* off = new QPushButton("Disabled");
    off->setEnabled(false);
    layout->addWidget(off);
    auto* more = new QToolButton;
    // Unlike the icons loaded by path, this one is asked of the theme object, so Instance() has to
    // give one by the time a gallery is built.
    more->setIcon(CTheme::Instance()->GetIcon(More));
    more->setText("More");
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership; the menu stays a child of the window.
    more->setMenu(m_menu);
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(more);
    auto* check = new QCheckBox(QString::fromUtf8("区分大小写"));
    check->setChecked(true);
    layout->addWidget(check);
    layout->addWidget(new QCheckBox("Whole words"));
    auto* checkOff = new QCheckBox("Checked, disabled");
    checkOff->setChecked(true);
    checkOff->setEnabled(false);
    layout->addWidget(checkOff);
    // Radio buttons with the same parent exclude each other, so of the three in this box only this
    // one is on.
    auto* radio = new QRadioButton("Light");
    radio->setChecked(true);
    layout->addWidget(radio);
    layout->addWidget(new QRadioButton("Dark"));
    auto* hebrew = new QRadioButton(QString::fromUtf8(kHebrew));
    hebrew->setLayoutDirection(Qt::RightToLeft);
    layout->addWidget(hebrew);
    return box;
}

QWidget* CGallery::MakeInputs() {
    auto* box = new QGroupBox("Inputs");
    auto* layout = new QVBoxLayout(box);
    auto* edit = new QLineEdit(QString::fromUtf8("报告 report"));
    // The object name lets the widget be found with findChild, so changing it would break such a
    // lookup.
    edit->setObjectName("probeEdit");
    layout->addWidget(edit);
    auto* rtl = new QLineEdit(QString::fromUtf8(kHebrew));
    rtl->setLayoutDirection(Qt::RightToLeft);
    layout->addWidget(rtl);
    auto* combo = new QComboBox;
    combo->addItems({QString::fromUtf8("全部文件"), "*.docx", "*.pdf"});
    // Only row 1, "*.docx", gets an icon, which shows how rows with and without one line up.
    combo->setItemIcon(1, Mime("application-vnd.ms-word"));
    layout->addWidget(combo);
    auto* editable = new QComboBox;
    editable->setEditable(true);
    editable->addItem("/home/me/Documents");
    layout->addWidget(editable);
    auto* spin = new QSpinBox;
    // The values here and below fit the widgets' default ranges, 0 to 99 for the spin box and
    // slider and 0 to 100 for the progress bar; a larger one would be clamped or ignored.
    spin->setValue(42);
    layout->addWidget(spin);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setValue(40);
    layout->addWidget(slider);
    auto* progress = new QProgressBar;
    progress->setValue(65);
    layout->addWidget(progress);
    return box;
}

QWidget* CGallery::MakeViews() {
    auto* tabs = new QTabWidget;
    tabs->setObjectName("probeTabs");
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QString::fromUtf8("名称"), "Type", "Size"});
    // Each entry is name, icon name and size; the second serves both as the Type text and as the
    // key for Mime.
    const char* rows[][3] = {{"报告.docx", "application-vnd.ms-word", "12 KB"},
                             {"budget.xlsx", "application-vnd.ms-excel", "8 KB"},
                             {"slides.pptx", "application-vnd.ms-powerpoint", "2 MB"},
                             {"manual.pdf", "application-pdf", "1 MB"},
                             {"photo.jpg", "image", "3 MB"},
                             {"backup.7z", "application-x-7z-compressed", "40 MB"},
                             {"תקציר.txt", "text-enriched", "1 KB"}};
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(tree, {QString::fromUtf8(row[0]), row[1], row[2]});
        item->setIcon(0, Mime(row[1]));
        // The new item is already counted, so the first row sees 1 and is checked, the second sees
        // 2 and is not, and so on: four of the seven end up checked.
        item->setCheckState(0, tree->topLevelItemCount() % 2 ? Qt::Checked : Qt::Unchecked);
    }
    // Items are picked by position while insertion order still holds: 0 is the .docx row and 2,
    // made current below, is slides.pptx.
    auto* parent = tree->topLevelItem(0);
    new QTreeWidgetItem(parent, {"embedded.png", "image", "4 KB"});
    parent->setExpanded(true);
    tree->setCurrentItem(tree->topLevelItem(2));
    tree->setColumnWidth(0, 220);
    tree->setColumnWidth(1, 260);
    // Sorting comes after the rows are filled and picked. Switched on earlier, it would move rows
    // as they arrive, and the positions used above would mean other items.
    tree->sortByColumn(0, Qt::AscendingOrder);
    tree->setSortingEnabled(true);
    tabs->addTab(tree, Ico("history.svg"), QString::fromUtf8("结果 Results"));

    auto* list = new QListWidget;
    for (const char* text : {"English", "简体中文", "繁體中文", "עברית", "Deutsch"}) {
        list->addItem(QString::fromUtf8(text));
    }
    list->setCurrentRow(1);
    tabs->addTab(list, QString::fromUtf8("语言"));
    auto* text = new QTextEdit;
    // The converted part stands first so that + joins onto a QString; two plain character arrays
    // cannot be added. The paragraphs cover coloured bold text, right-to-left text and a link.
    text->setHtml(
        QString::fromUtf8("<p>全文搜索：<b style='color:blue'>报告</b> found in 3 files.</p>"
                          "<p dir='rtl'>") +
        kHebrew + "</p><p><a href='https://example.invalid'>link</a></p>");
    tabs->addTab(text, QString::fromUtf8("עברית"));
    tabs->addTab(new QWidget, "Disabled");
    // Tabs count from 0, so 3 is the one just added; a tab inserted before it would need this
    // number changed.
    tabs->setTabEnabled(3, false);
    return tabs;
}

// The two folders are listed at run time, so an icon added to them is included by itself, while
// the MIME icons are a fixed list that must be extended by hand.
QStringList CGallery::IconPaths() {
    QStringList paths;
    for (const QString& folder : {":/ICO/Resources", ":/Theme/Resources/Theme/controls"}) {
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            // The folder listing takes in every file, so the HTML ones are left out here, as they
            // are not icons.
            if (!name.endsWith(".html")) {
                paths << folder + "/" + name;
            }
        }
    }
    paths << ":/ICO/SXGUI.ico";
    for (const char* name :
         {"application-vnd.ms-word", "application-vnd.ms-excel", "application-vnd.ms-powerpoint",
          "application-pdf", "image", "application-x-archive", "text-html", "application-epub+zip",
          "text-xhtml+xml", "text-x-c", "text-richtext", "text-enriched", "text-x-python",
          "application-x-7z-compressed"}) {
        paths << QString(":/icons/Resources/mime/") + name + ".svg";
    }
    return paths;
}

// Each icon takes four neighbouring grid cells: three sizes and its file name. The sheet is
// returned without a parent, so the caller has to own it; an empty list gives an empty sheet.
QWidget* CGallery::MakeIconSheet(const QStringList& paths) {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    const int columns = 3;
    for (int i = 0; i < paths.size(); ++i) {
        const QIcon icon(paths.at(i));
        const int row = i / columns;
        // Three icons share a grid row. For i = 4 this gives row 1 and column 4, so the pictures
        // go to columns 4 to 6 and the name to column 7.
        const int column = (i % columns) * 4;
        for (int s = 0; s < 3; ++s) {
            // Gives 16, 24 and 32 pixels for s = 0, 1 and 2.
            const int size = 16 + 8 * s;
            auto* label = new QLabel;
            label->setPixmap(icon.pixmap(size, size));
            grid->addWidget(label, row, column + s);
        }
        grid->addWidget(new QLabel(QFileInfo(paths.at(i)).fileName()), row, column + 3);
    }
    return sheet;
}
