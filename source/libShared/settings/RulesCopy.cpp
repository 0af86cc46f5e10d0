// The last good copy of the file-type table; see the header for the format.
#include "settings/RulesCopy.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "log/Logger.h"
#include "system/OwnerOnlyFile.h"
#include "system/RegularFile.h"

namespace {

// Parse compares the whole first line, so a change to this text, its trailing space included,
// makes existing copies read as damaged.
constexpr char kMagic[] = "SXRULES 1 ";
// Far above any real table (a few hundred types of a few KiB each), so a file
// swapped for something huge is never read whole.
constexpr qint64 kMaxCopyBytes = 16 * 1024 * 1024;

// Always 64 hexadecimal characters and never a newline, so the first newline in the file is the
// one that ends the header.
QByteArray Digest(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

QByteArray Serialize(const QList<SFileTypeRow>& rows) {
    QJsonArray array;
    for (const SFileTypeRow& row : rows) {
        array.append(QJsonObject{
            {"ext", row.ext}, {"stat", row.stat}, {"total", row.total}, {"rule", row.rule}});
    }
    // The digest is taken over exactly these bytes; anything that rewrites the body, even only its
    // spacing, has to compute it again.
    const QByteArray body = QJsonDocument(array).toJson(QJsonDocument::Compact);
    return kMagic + Digest(body) + '\n' + body;
}

// A row of the copy; false when the object does not have the layout.
bool ParseRow(const QJsonValue& value, SFileTypeRow& row) {
    // A value that is no object becomes an empty one. Its members are then undefined, fail the
    // type checks below, and the row is refused.
    const QJsonObject object = value.toObject();
    const QJsonValue ext = object.value("ext");
    const QJsonValue stat = object.value("stat");
    const QJsonValue total = object.value("total");
    const QJsonValue rule = object.value("rule");
    if (!ext.isString() || !ext.toString().startsWith('.') || !stat.isDouble() ||
        !total.isDouble() || !rule.isString()) {
        return false;
    }
    // JSON numbers are doubles, and toInt gives 0 for one that is not a whole number, such as 1.5.
    row = {ext.toString(), stat.toInt(), total.toInt(), rule.toString()};
    return true;
}

bool Parse(const QByteArray& bytes, QList<SFileTypeRow>& rows) {
    const int newline = bytes.indexOf('\n');
    const QByteArray header = bytes.left(newline);
    const QByteArray body = bytes.mid(newline + 1);
    // The checksum is tested before any JSON is parsed, so a file cut short is refused here and
    // does not yield a shorter list of types.
    if (newline < 0 || header != kMagic + Digest(body)) {
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(body);
    for (const QJsonValue& value : document.array()) {
        SFileTypeRow row;
        if (!ParseRow(value, row)) {
            // One bad row refuses the whole copy. Rows appended before it are still in the list,
            // which is why Read clears it.
            return false;
        }
        rows.append(row);
    }
    // Text that is no JSON array gives an empty array, so it ends here as false, just like a copy
    // without types.
    return !rows.isEmpty();
}

bool WriteSynced(const QByteArray& path, const QByteArray& bytes) {
    ::unlink(path.constData());  // a temporary file a crash left behind
    const CUniqueFd fd = CreateOwnerOnlyFile(path.constData());
    // The sync has to succeed before Write renames the file; otherwise a power failure could leave
    // the new name on incomplete contents.
    return fd.Get() >= 0 && WriteAllBytes(fd.Get(), bytes.constData(), bytes.size()) &&
           ::fsync(fd.Get()) == 0;
}

}  // namespace

QString CRulesCopy::PathFor(const QString& store) {
    return store + ".rules";
}

bool CRulesCopy::Write(const QString& store, const QList<SFileTypeRow>& rows) {
    const QByteArray path = QFile::encodeName(PathFor(store));
    // The process id keeps two programs from writing the same temporary file: "s.db" gives
    // "s.db.rules.4711.tmp" in process 4711. It lies beside the target because rename cannot cross
    // file systems.
    const QByteArray temp = path + '.' + QByteArray::number(::getpid()) + ".tmp";
    // If writing fails, the rename is not tried and the previous copy stays as it was.
    if (!WriteSynced(temp, Serialize(rows)) ||
        std::rename(temp.constData(), path.constData()) != 0) {
        // Read before the unlink below, which may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(temp.constData());
        SX_LOG(QString("The copy of the index rules %1 was not written: %2")
                   .arg(QFile::decodeName(path), reason));
        return false;
    }
    return true;
}

// A caller may ignore the result, as SalvageFileTypes does: rows is emptied first and again after
// a failed parse, so it never holds part of a copy.
bool CRulesCopy::Read(const QString& store, QList<SFileTypeRow>& rows) {
    rows.clear();
    QByteArray bytes;
    if (!ReadRegularFile(PathFor(store), bytes, kMaxCopyBytes)) {
        return false;
    }
    if (!Parse(bytes, rows)) {
        rows.clear();
        SX_LOG(QString("The copy of the index rules %1 is damaged.").arg(PathFor(store)));
        return false;
    }
    return true;
}
