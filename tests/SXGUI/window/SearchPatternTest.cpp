// The window's pattern cleaning per search type: the characters each type cannot
// take, white space, a single character searched as an escaped regular expression,
// the cut at 1024 characters (regular expressions are kept whole), and the
// patterns that leave nothing to search.
#include <gtest/gtest.h>

#include "search/SearchHit.h"
#include "window/SearchPattern.h"

namespace {

// Table rows and one long text go through CSearchPattern::Clean, which returns the pattern, the
// type to search with, a removal flag and a problem code. Both tests compare these results without
// running a search.
TEST(SearchPatternTest, CleansEachTypesPatterns) {
    struct Case {
        const char* typed;
        int type;
        const char* pattern;
        // Differs from the typed type when one character is left after removal: "'x'" loses its
        // quotes, and the remaining x becomes a SEARCH_REGEX pattern.
        int searchType;
        // True only where a character the type cannot take was dropped; collapsing blanks or
        // escaping "." to "\." leaves it false.
        bool removed;
        CSearchPattern::Problem problem;
    };
    // An empty regular expression is kInvalidRegex, while a phrase or operator pattern stripped to
    // nothing is kEmpty.
    const Case kCases[] = {
        {"annual report", SEARCH_PHRASE, "annual report", SEARCH_PHRASE, false,
         CSearchPattern::kNone},
        {"it's \"here\"", SEARCH_PHRASE, "its here", SEARCH_PHRASE, true, CSearchPattern::kNone},
        {"re-port (x*y)", SEARCH_PHRASE, "re-port (x*y)", SEARCH_PHRASE, false,
         CSearchPattern::kNone},
        {"(re-port) \"draft\" 'v'", SEARCH_PREFIX, "report draft v", SEARCH_PREFIX, true,
         CSearchPattern::kNone},
        {"a* 'b' & \"c d\"", SEARCH_OPERATOR, "a b & \"c d\"", SEARCH_OPERATOR, true,
         CSearchPattern::kNone},
        {"many    blanks \t here", SEARCH_OPERATOR, "many blanks here", SEARCH_OPERATOR, false,
         CSearchPattern::kNone},
        {"'x'", SEARCH_PHRASE, "x", SEARCH_REGEX, true, CSearchPattern::kNone},
        {".", SEARCH_OPERATOR, "\\.", SEARCH_REGEX, false, CSearchPattern::kNone},
        {"''", SEARCH_PHRASE, "", SEARCH_PHRASE, true, CSearchPattern::kEmpty},
        {"*", SEARCH_OPERATOR, "", SEARCH_OPERATOR, true, CSearchPattern::kEmpty},
        {"a.*b", SEARCH_REGEX, "a.*b", SEARCH_REGEX, false, CSearchPattern::kNone},
        {"it's", SEARCH_REGEX, "it's", SEARCH_REGEX, false, CSearchPattern::kNone},
        {"(", SEARCH_REGEX, "(", SEARCH_REGEX, false, CSearchPattern::kInvalidRegex},
        {"", SEARCH_REGEX, "", SEARCH_REGEX, false, CSearchPattern::kInvalidRegex},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.typed);
        const CSearchPattern::Cleaned cleaned = CSearchPattern::Clean(c.typed, c.type);
        EXPECT_EQ(cleaned.problem, c.problem);
        EXPECT_EQ(cleaned.removedChars, c.removed);
        // For a row with a problem, only the problem and the flag are compared, so its pattern and
        // searchType columns have no effect.
        if (c.problem == CSearchPattern::kNone) {
            EXPECT_EQ(cleaned.pattern, c.pattern);
            EXPECT_EQ(cleaned.searchType, c.searchType);
        }
    }
}

TEST(SearchPatternTest, LongPatternsAreCutExceptRegularExpressions) {
    const QString longText = QString("word ").repeated(300).trimmed();  // 1499 characters
    const CSearchPattern::Cleaned phrase = CSearchPattern::Clean(longText, SEARCH_PHRASE);
    EXPECT_EQ(phrase.pattern.size(), CSearchPattern::kMaxLength);
    // 1024 is 204 times the five characters of "word " plus 4, so the cut ends on a whole word and
    // leaves no trailing blank that white-space cleaning could change.
    EXPECT_EQ(phrase.pattern, longText.left(CSearchPattern::kMaxLength));
    const CSearchPattern::Cleaned regex = CSearchPattern::Clean(longText, SEARCH_REGEX);
    EXPECT_EQ(regex.pattern, longText);
}

}  // namespace
