// The export command; see the header.
#include "window/ExportCommand.h"

#include <QDir>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStandardPaths>

#include "desktop/FileOperations.h"
#include "filetypes/ListTexts.h"
#include "window/TreeWidget.h"

namespace {

// Proposes a file name, asks where to save and hands the chosen path with the search's values to
// the result list, which does the writing. ProposedName joins stamp, pattern and title and cleans
// the result; Run adds the desktop folder and the suffix afterwards, because the cleaning would
// strip the folder's slashes.
constexpr char kNameFormat[] = "%1 %2 %3";
constexpr char kNoStamp[] = "1970/01/01 00:00:00";
constexpr char kFilter[] = "Excel files (*.xlsx);;All files (*.*)";
// Has to equal one entry of kFilter for the dialog to preselect it.
constexpr char kXlsxFilter[] = "Excel files (*.xlsx)";

// Falls back to the fixed stamp when the time is 0 or cannot be converted or formatted. After
// cleaning, 5 March 2024, 14:07:09 reads "20240305140709".
QString Stamp(std::time_t now) {
    char buffer[64];
    std::tm local{};
    if (now != 0 && localtime_r(&now, &local) != nullptr &&
        std::strftime(buffer, sizeof buffer, "%Y/%m/%d%H%M%S", &local) != 0) {
        return QString::fromLatin1(buffer);
    }
    return QString::fromLatin1(kNoStamp);
}

}  // namespace

QString CExportCommand::ProposedName(std::time_t now, const QString& pattern) {
    static const QRegularExpression kNotInNames(QStringLiteral(R"([\\/:*?"<>|])"));
    // One arg call fills all three places, so a "%3" in the pattern is left alone.
    QString name = QString::fromLatin1(kNameFormat).arg(Stamp(now), pattern, ListText(1329));
    return name.remove(kNotInNames);
}

void CExportCommand::Run(QWidget* parent, CTreeWidget* list, const Search& search) {
    if (list->topLevelItemCount() == 0) {
        return;
    }
    const QString proposed =
        QStringLiteral("%1/%2.xlsx")
            .arg(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                 ProposedName(std::time(nullptr), search.pattern));
    QString selected = QString::fromLatin1(kXlsxFilter);
    const QString path = QDir::toNativeSeparators(QFileDialog::getSaveFileName(
        parent, ListText(1329), proposed, QString::fromLatin1(kFilter), &selected));
    if (path.isEmpty()) {
        return;
    }
    if (list->ExportToXlsx(path, search.pattern, search.dir, search.type, search.inverse)) {
        UtilGui::OpenFile(path);
    }
}
