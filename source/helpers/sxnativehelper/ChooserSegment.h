// The directory chooser's side of its segment: reads the caller's JSON request and
// writes the JSON answer. Both ends use one segment of kChooserSegmentSize bytes
// that the caller creates zero-filled (the opener has already checked that it is a
// regular segment of our own user).
//
// Request (from offset 0, UTF-8 JSON, zero bytes behind it; white space around it
// is allowed):
//   {"method": "GetExistingDirectory",
//    "params": {"options": <QFileDialog::Options bits>, "dir": <start folder>,
//               "caption": <title>, "parent": <ignored>}}
// Answer (the segment zeroed first, then indented JSON with sorted keys, a line feed
// after the closing brace, no terminator of its own):
//   {"error": 0, "result": {"GetExistingDirectory": <chosen folder, empty when cancelled>}}
//   or {"error": <code>} with 12 (the answer would not fit) or 13 (no or unknown method).
// One thread; the caller reads the answer only after this program has ended.
#pragma once

#include <QVariantMap>

class CShareMemMgr;

// The segment size the search program creates; any other size is not a chooser segment.
constexpr size_t kChooserSegmentSize = 4096;

// Error codes of the answer.
constexpr int kChooserOk = 0;
constexpr int kChooserAnswerTooLong = 12;
constexpr int kChooserNoMethod = 13;

// Whether the opened segment has the chooser's size.
bool IsChooserSegment(const CShareMemMgr& segment);
// Reads the request map from the opened segment (empty when it is no JSON object);
// true when it has the key "method".
bool readRequest(const CShareMemMgr& segment, QVariantMap& request);
// Writes the answer for error (with result when error is 0); always true.
bool writeResponse(CShareMemMgr& segment, const QVariantMap& result, int error);
