// A tiny segmentation data folder written by the test: a dozen dictionary words, an
// HMM that recognises the unknown name 张小明, an IDF table and a stop-word list.
#pragma once

#include <QString>

namespace sxtest {

// Writes the five files into a new folder below the test root; returns the folder.
QString MakeSegmentFixture(const QString& name);

}  // namespace sxtest
