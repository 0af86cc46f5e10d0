// Builds the programming interface's fragments of one document from its hit ranges
// (HitOffsets.h): for each hit, the hit with kFragmentContext units of context on
// each side (FragmentBefore/FragmentAfter, SnippetCutter.h), white space simplified.
//
// Only the first 2 × maxCount hits are looked at. The fragments are built in
// parallel (an OpenMP team of the default size, static schedule) and put into the
// list in hit order inside an ordered section; once maxCount fragments exist no more
// are built. A new fragment at least as long as the last one in the list replaces
// it when it starts with it (both compared without one leading and one trailing
// "..." and trimmed): two hits whose fragments begin at the same place give the
// later fragment only, which covers both.
//
// Pure function, any thread (it starts the OpenMP team on the calling thread).
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Context on each side of a hit in a fragment, in UTF-16 units.
inline constexpr int kFragmentContext = 164;
// Stored texts longer than this many UTF-16 units are searched for hits through the
// index (the document's own row) rather than in a full-text table of their own.
inline constexpr int kFragmentMemoryTextLimit = 131072;

// At most maxCount fragments of text around hits (start -> length << 16 | terms);
// nothing for maxCount below 1.
QStringList BuildFragments(const QString& text, const QMap<int, int>& hits, int maxCount);
