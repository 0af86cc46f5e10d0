// How the HTTP programming interface reads the request object a client passes as
// "input": JSON strings arrive as texts, JSON numbers as doubles. A missing key
// reads as an empty text or 0. Integers also come as decimal text ("300"); the
// text form carries every 64-bit value exactly, a JSON number only up to 2^53.
// Values outside a type's range saturate; text that is no decimal number reads 0.
// Also the defaults and clamps the interface applies before it computes.
// Stateless free functions; any thread.
#pragma once

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

// The page size a GetResult call gets when it asks for less than 1 or more than this.
inline constexpr int kSdkMaxPageRows = 300;
// An upper date bound of 0 (or none) stands for no bound: the largest number a
// JSON number carries exactly, so dates past 2038 are found and echoed as they are.
inline constexpr qint64 kSdkNoUpperDate = (Q_INT64_C(1) << 53) - 1;

QString SdkText(const QVariantMap& input, const char* key);
qint64 SdkInt64(const QVariantMap& input, const char* key);
// SdkInt64 saturated to the 32-bit range.
int SdkInt(const QVariantMap& input, const char* key);
quint64 SdkFileId(const QVariantMap& input, const char* key);

// "filterDir": an empty folder stands for the whole tree, "/".
QString SdkFilterDir(const QVariantMap& input);
// "filterExt": an empty filter keeps every extension, "*".
QString SdkFilterExt(const QVariantMap& input);
// "lastModifyEnd": 0 becomes kSdkNoUpperDate.
qint64 SdkUpperDate(const QVariantMap& input);
// "limit" of GetResult: below 1 or above kSdkMaxPageRows becomes kSdkMaxPageRows.
int SdkPageLimit(const QVariantMap& input);
// "offset" of GetResult: a negative value becomes 0.
int SdkPageOffset(const QVariantMap& input);
// "limit" of GetFragmentAll: 0 or below becomes 1.
int SdkFragmentLimit(const QVariantMap& input);
