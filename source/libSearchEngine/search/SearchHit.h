// The values through which search results travel from the engine to its callers:
// how a pattern is read (SearchType) and one hit (CSearchHit). Plain values, any
// thread.
#pragma once

#include <QList>
#include <QtGlobal>

// How a search pattern is read; any other value reads as the phrase form.
enum SearchType {
    SEARCH_PREFIX = 0,    // word-prefix form
    SEARCH_PHRASE = 1,    // phrase form
    SEARCH_OPERATOR = 2,  // words, quoted phrases, & | ! +N and parentheses
    SEARCH_REGEX = 4,     // regular expression over the stored texts
};

// One search hit.
struct CSearchHit {
    qint64 fileId = 0;   // file id of the document
    double score = 0.0;  // rank value (1.0 for regular-expression matches)
    qint32 extra = 0;    // carried along (also to remote searchers); the engine sets 0
};

using CSearchHitList = QList<CSearchHit>;
