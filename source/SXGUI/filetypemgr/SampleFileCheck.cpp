// Checks of a sample file for the file-type manager (see SampleFileCheck.h).
#include "filetypemgr/SampleFileCheck.h"

#include <QDir>
#include <QFileInfo>

#include "DocFile.h"
#include "core/AppPath.h"
#include "filetypemgr/FileTypeEdits.h"
#include "filetypes/ListTexts.h"

namespace {

// CheckSampleFile runs its tests in a fixed order and returns the first refusal as the icon and
// text of a notice; an empty result means SampleYieldsText may go on to open the document.
// SampleExtension makes the lower-case key by which the edited states are searched.
constexpr int kStateRemoved = 5;
// Smaller files say too little about their type; larger ones take too long.
constexpr qint64 kMinSampleSize = 80;
constexpr qint64 kMaxSampleSize = 1073741824;

}  // namespace

QString SampleExtension(const QFileInfo& file) {
    return '.' + file.suffix().toLower();
}

SSampleRefusal CheckSampleFile(const QFileInfo& file, const CFileTypeEdits& edits) {
    const QString ext = SampleExtension(file);
    // The suffix itself is tested because ext is "." here, not empty.
    if (file.suffix().isEmpty()) {
        return {QMessageBox::Information, ListText(1093).arg(file.completeBaseName())};
    }
    // A type removed in the dialog passes, so that a sample can bring it back.
    if (edits.HasEditedState(ext) && edits.EditedState(ext) != kStateRemoved) {
        return {QMessageBox::Information, ListText(1095).arg(file.suffix())};
    }
    if (file.size() > kMaxSampleSize) {
        return {QMessageBox::Warning,
                ListText(1096).arg(file.fileName(), file.suffix(), formatByteSize(kMaxSampleSize))};
    }
    if (file.size() < kMinSampleSize) {
        return {QMessageBox::Warning,
                ListText(1097).arg(file.fileName(), file.suffix(), formatByteSize(kMinSampleSize))};
    }
    return {};
}

bool SampleYieldsText(const QString& path) {
    CDocFile document(QDir::toNativeSeparators(path));
    return document.IsParsable() || document.ExtractText(false) != 0;
}
