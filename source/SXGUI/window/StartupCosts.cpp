// The start-up line's measurements (see StartupCosts.h).
#include "window/StartupCosts.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

#include "desktop/Appearance.h"
#include "filetypes/FileIconHelper.h"
#include "filetypes/Theme.h"
#include "log/Logger.h"
#include "settings/SettingAccess.h"

namespace {

// Times three start-up costs, each with a clock of its own, and keeps the results in milliseconds
// for one log line. The catalogue is timed around the caller's own set-up, while style sheets and
// icon lookups are exercised with throwaway widgets and made-up file names. Line only formats what
// the measuring calls have stored, so a cost not yet measured shows as 0.0 and logging belongs
// after them.
double Milliseconds(const QElapsedTimer& clock) {
    return clock.nsecsElapsed() / 1e6;
}

// The kinds of widget the window's sheet styles, in a container of their own.
void FillProbe(QWidget& probe) {
    auto* layout = new QHBoxLayout(&probe);
    auto* combo = new QComboBox(&probe);
    combo->setEditable(true);
    combo->addItem(QStringLiteral("probe"));
    auto* tree = new QTreeWidget(&probe);
    tree->setHeaderLabels({QStringLiteral("name"), QStringLiteral("folder")});
    new QTreeWidgetItem(tree, {QStringLiteral("a.txt"), QStringLiteral("/probe")});
    for (QWidget* widget : std::initializer_list<QWidget*>{
             combo, new QPushButton(QStringLiteral("probe"), &probe), new QLineEdit(&probe),
             new QLabel(&probe), tree, new QStatusBar(&probe)}) {
        layout->addWidget(widget);
    }
}

QStringList KnownSuffixes() {
    QStringList exts;
    GetFileTypeList(exts, false, true);
    // Removes empty suffixes, which would give lookup names without an extension.
    exts.removeAll(QString());
    return exts;
}

}  // namespace

void CStartupCosts::MeasureCatalogue(const std::function<void()>& setup) {
    QElapsedTimer clock;
    clock.start();
    setup();
    m_catalogueMs = Milliseconds(clock);
}

void CStartupCosts::MeasureStyleSheets() {
    QElapsedTimer clock;
    clock.start();
    for (const int style : {ThemeLight, ThemeDark}) {
        QString sheet;
        if (!UtilGui::ReadStyleSheet(CTheme::SheetPath(style), sheet)) {
            // A sheet that cannot be read is left out, though the attempt still counts in the
            // time.
            continue;
        }
        QWidget probe;
        FillProbe(probe);
        probe.setStyleSheet(sheet);
        // Forces the polishing now; for a widget that is not shown it would otherwise be put off.
        probe.ensurePolished();
        probe.adjustSize();
    }
    m_sheetsMs = Milliseconds(clock);
}

void CStartupCosts::MeasureIconLookups() {
    QStringList exts = KnownSuffixes();
    if (exts.isEmpty()) {
        // Keeps the list non-empty, as the loop below takes a remainder by its size.
        exts << QStringLiteral(".txt");
    }
    // Counts the suffixes the loop can reach: 40 known ones give 40, 500 give 300.
    m_nSuffixes = qMin(int(exts.size()), kIconLookups);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kIconLookups; ++i) {
        // With 40 suffixes, i = 45 takes the one at index 5 and asks for a name beginning with
        // startup45.
        GetFileIcon(QStringLiteral("startup%1%2").arg(i).arg(exts.at(i % exts.size())));
    }
    m_iconsMs = Milliseconds(clock);
}

QString CStartupCosts::Line() const {
    return QStringLiteral(
               "Start-up costs: text catalogue %1 ms, style sheets %2 ms, %3 icon lookups %4 ms "
               "(%5 suffixes).")
        .arg(m_catalogueMs, 0, 'f', 1)
        .arg(m_sheetsMs, 0, 'f', 1)
        .arg(kIconLookups)
        .arg(m_iconsMs, 0, 'f', 1)
        .arg(m_nSuffixes);
}

void CStartupCosts::Log() const {
    SX_LOG(Line());
}
