// The window's search pattern made ready for the search manager: a regular
// expression (type 4) is checked and kept as typed; any other type loses the
// characters its syntax cannot take (type 0: * ( ) " ' -; type 2: * '; the rest:
// " '), its runs of white space become one blank, a single character left is
// searched as an escaped regular expression (type 4), and it is cut to 1024
// characters. Pure functions; any thread.
#pragma once

#include <QString>

class CSearchPattern {
public:
    enum Problem {
        kNone,
        kInvalidRegex,  // type 4: empty or not a valid regular expression
        kEmpty,         // nothing left after cleaning
    };

    struct Cleaned {
        QString pattern;
        int searchType = 0;
        // Characters the type cannot take were removed (the user is told).
        bool removedChars = false;
        Problem problem = kNone;
    };

    // Longest pattern handed to the search manager (regular expressions aside).
    static constexpr int kMaxLength = 1024;

    // pattern as typed (already trimmed), searchType the chosen type.
    static Cleaned Clean(const QString& pattern, int searchType);
    // The characters a type's patterns may not hold; empty for type 4.
    static QString ForbiddenChars(int searchType);
};
