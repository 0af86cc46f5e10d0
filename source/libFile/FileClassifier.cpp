// Per-document classification (see FileClassifier.h).
#include "FileClassifier.h"

#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTextCodec>
#include <algorithm>

#include "FileTypeExt.h"
#include "PlainTextReader.h"
#include "archive/ArchiveReader.h"
#include "core/AppPath.h"
#include "image/ImageHeader.h"
#include "system/RegularFile.h"

namespace {

// The entries are lower case and QSet compares case-sensitively, so a suffix has to arrive in
// lower case to match. The same holds for the two tables below.
const QSet<QString>& OfficeTypes() {
    static const QSet<QString> kTypes = {
        "rtf", "eml", "docx", "xlsx", "pptx", "ppsx", "ppsm", "xls", "doc", "ppt", "pps", "wps",
        "et", "dps", "odt", "ods", "odp", "odg", "fodp", "fodt", "fods", "fodg", "docm", "xlsm",
        "pptm", "xlsb", "dot", "dotx", "dotm", "pot", "potx", "potm", "eip", "eis", "eid", "pages",
        "numbers", "keynote",
        // Templates and e-books the office extractor reads; elsewhere only a binary
        // scan would see them, which finds next to nothing in a compressed file.
        "xlt", "xltx", "xltm", "wpt", "ett", "ott", "ots", "otp", "otg", "epub", "kepub", "fb2"};
    return kTypes;
}

const QSet<QString>& SpecialTypes() {
    static const QSet<QString> kTypes = {"pdf",  "ced",     "ctp",   "ofd",  "xmind", "mm",
                                         "mmap", "lighten", "eddx",  "emmx", "enex",  "smm",
                                         "so",   "dll",     "dylib", "exe"};
    return kTypes;
}

const QSet<QString>& EbookTypes() {
    static const QSet<QString> kTypes = {"fb2", "tcr", "chm", "mobi", "prc"};
    return kTypes;
}

// The usual names of the families the predicates match by prefix or ending.
const char* const kFamilyMembers[] = {"htm",   "html", "shtml", "xht",  "xhtml", "mht",
                                      "mhtml", "azw",  "azw3",  "epub", "kepub", "txt"};

}  // namespace

CFileClassifier::CFileClassifier(const QString& localPath, const QString& suffix, qint64 fileSize)
    : m_localPath(localPath), m_suffix(suffix), m_fileSize(fileSize) {}

bool CFileClassifier::IsOfficeType() const {
    return OfficeTypes().contains(m_suffix) || IsHtmlExt(m_suffix) || IsMhtExt(m_suffix);
}

bool CFileClassifier::IsSpecialType() const {
    return SpecialTypes().contains(m_suffix);
}

// The prefix and ending tests take in whole families: azw3 matches through "azw", kepub through
// "epub". A name added to such a family needs no table entry here, but ReadSuffixes lists it only
// if kFamilyMembers does.
bool CFileClassifier::IsEbookType() const {
    return EbookTypes().contains(m_suffix) || m_suffix.startsWith("azw") ||
           m_suffix.endsWith("epub");
}

// The tables overlap (fb2 is both an office and an e-book type) and QSet has no fixed order, so
// duplicates are removed and the list is sorted to give the same result on each run.
QStringList CFileClassifier::ReadSuffixes() {
    QStringList suffixes;
    for (const QSet<QString>* table : {&OfficeTypes(), &SpecialTypes(), &EbookTypes()}) {
        suffixes << table->values();
    }
    suffixes << TextExtList() << ImageExtList();
    for (const char* member : kFamilyMembers) {
        suffixes << QLatin1String(member);
    }
    suffixes.removeDuplicates();
    suffixes.sort();
    return suffixes;
}

bool CFileClassifier::IsZipContainer() {
    if (!m_zip) {
        m_zip = CArchiveReader::HasZipSignature(m_localPath);
    }
    return *m_zip;
}

QChar CFileClassifier::FirstContentChar() {
    if (!m_firstContentChar) {
        // Set before the file is opened, so a file that cannot be opened is remembered as having
        // no first character and is not tried again; IsXmlFile and IsJsonFile then both answer
        // false.
        m_firstContentChar = QChar();
        QFile file;
        if (OpenRegularFile(m_localPath, file)) {
            // A byte-order mark picks UTF-16 or UTF-32; without one the head is UTF-8.
            const QByteArray head = file.read(kSniffBytes);
            QTextCodec* codec =
                QTextCodec::codecForUtfText(head, QTextCodec::codecForName("UTF-8"));
            const QString text = codec->toUnicode(head);
            // U+FEFF is not white space to QChar, so it is skipped by its own test. A head of EF
            // BB BF 0A 3C therefore yields '<'. A head of nothing but white space yields the null
            // character.
            const auto content = std::find_if(
                text.begin(), text.end(), [](QChar c) { return !c.isSpace() && c != u'\ufeff'; });
            m_firstContentChar = content == text.end() ? QChar() : *content;
        }
    }
    return *m_firstContentChar;
}

bool CFileClassifier::IsXmlFile() {
    return FirstContentChar() == u'<';
}

bool CFileClassifier::IsJsonFile() {
    const QChar first = FirstContentChar();
    return first == u'{' || first == u'[';
}

bool CFileClassifier::HasImageHeader() const {
    const std::optional<CImageHeader> header = CImageHeader::FromFile(m_localPath);
    // A file that cannot be opened is left to OCR, which then finds no text.
    return !header || header->IsValid();
}

// Without decodeCheck the suffix alone decides as long as no header has been read. Once a checked
// call has stored its result, unchecked calls return that result too, so a file with an image
// suffix and a bad header stops counting as an image.
bool CFileClassifier::IsImage(bool decodeCheck) {
    if (!IsImageSuffix(m_suffix)) {
        return false;
    }
    if (decodeCheck && !m_imageHeader) {
        m_imageHeader = HasImageHeader();
    }
    return m_imageHeader.value_or(true);
}

// The tests by name come first, so the file is opened only for a mind map or special type whose
// suffix is also a text suffix. Without a text suffix such a type is excluded unread.
bool CFileClassifier::IsExcludedFromPlainText() {
    if (m_suffix == "eml" || m_suffix == "tex" || IsHtmlExt(m_suffix) || IsMhtExt(m_suffix) ||
        IsArchiveExt(m_suffix) || IsWordExt(m_suffix) || IsPdfExt(m_suffix) ||
        IsSheetExt(m_suffix) || IsEbookExt(m_suffix) || IsSlideExt(m_suffix) || IsOfficeType() ||
        IsImage(false)) {
        return true;
    }
    // A mind map or special type named like source code is text unless it is a
    // structured document.
    return (IsMindMapExt(m_suffix) || IsSpecialType()) &&
           (!IsTextExt(m_suffix) || IsXmlFile() || IsJsonFile());
}

bool CFileClassifier::IsPlainText() {
    if (!m_plainText) {
        // Stored first so that an excluded type is cached as not plain text. For the rest, a known
        // text suffix is accepted without looking at the content, and only an unknown suffix costs
        // a sniff of the file.
        m_plainText = false;
        if (!IsExcludedFromPlainText()) {
            m_plainText =
                IsTextExt(m_suffix) || CPlainTextReader(m_localPath, m_fileSize).SniffText();
        }
    }
    return *m_plainText;
}

bool CFileClassifier::NeedsExtractor() {
    if (!m_needsExtractor) {
        // Evaluation stops at the first match, which leaves the tests that may read the file to
        // the suffixes that need them. An image counts by suffix here, whatever its header says.
        // The last term sends each unrecognised file that does not sniff as text to an extractor.
        m_needsExtractor = IsWordExt(m_suffix) || IsSheetExt(m_suffix) || IsSlideExt(m_suffix) ||
                           IsPdfExt(m_suffix) || IsArchiveExt(m_suffix) || IsEbookExt(m_suffix) ||
                           (IsMindMapExt(m_suffix) && (IsXmlFile() || IsJsonFile())) ||
                           IsImageSuffix(m_suffix) || !IsPlainText();
    }
    return *m_needsExtractor;
}

// IsImage(true) runs before IsPlainText and stores the header result that IsExcludedFromPlainText
// consults. A text file misnamed with an image suffix thus fails the header check, is no longer
// excluded as an image, and can still pass as plain text if that answer was not cached earlier.
bool CFileClassifier::IsParsable() {
    return IsOfficeType() || IsEbookType() || IsImage(true) || IsPlainText();
}
