// Positional command-line parsing of the search program (see CommandLine.h).
#include "CommandLine.h"

namespace {

// Sorts the arguments into options and strays in one pass, using these two tables to decide which
// options take a value. The constructor fills the map, and Has and Value then only look things up.
// The two parse functions each build a line of their own and write to the caller's variables only
// what was given.
const char* const kValueOptions[] = {"/l", "/g", "/sp", "/s", "/d", "/n", "/e", "/st"};
const char* const kFlagOptions[] = {"/di", "/ns", "/a", "/se", "/sd"};

}  // namespace

CCommandLine::CCommandLine(const QStringList& args) {
    m_bEmpty = args.size() <= 1;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        const bool valued = TakesValue(arg);
        if (!valued && !IsFlag(arg)) {
            m_bStray = true;
            continue;
        }
        std::optional<QString> value;
        if (valued && i + 1 < args.size()) {
            // Moving the index past the value keeps it from being read as an option in the next
            // round.
            value = args.at(++i);
        }
        // Checked after the value is taken, so in "/s a /s b" the b goes with the repeated option
        // and "a" stays.
        if (m_options.contains(arg)) {
            m_bStray = true;
            continue;
        }
        // A valued option at the end is stored without a value: Has is true, Value is none.
        m_options.insert(arg, value);
    }
}

bool CCommandLine::Has(const QString& option) const {
    return m_options.contains(option);
}

std::optional<QString> CCommandLine::Value(const QString& option) const {
    return m_options.value(option, std::nullopt);
}

bool CCommandLine::TakesValue(const QString& option) {
    for (const char* known : kValueOptions) {
        if (option == QLatin1String(known)) {
            return true;
        }
    }
    return false;
}

bool CCommandLine::IsFlag(const QString& option) {
    for (const char* known : kFlagOptions) {
        if (option == QLatin1String(known)) {
            return true;
        }
    }
    return false;
}

bool ParseSearchArguments(const QStringList& args, QString& keywords, QString& folder,
                          QString& name, QString& exts, int& searchType) {
    const CCommandLine line(args);
    keywords = line.Value(QStringLiteral("/s")).value_or(QString()).trimmed();
    // The other outputs are still untouched here, but keywords has already been overwritten.
    if (keywords.isEmpty()) {
        return false;
    }
    folder = line.Value(QStringLiteral("/d")).value_or(folder);
    name = line.Value(QStringLiteral("/n")).value_or(name);
    exts = line.Value(QStringLiteral("/e")).value_or(exts);
    if (const auto type = line.Value(QStringLiteral("/st"))) {
        searchType = type->toInt();  // 0 when not a number
    }
    return true;
}

bool ParseFolderArgument(const QStringList& args, QString& folder) {
    const auto value = CCommandLine(args).Value(QStringLiteral("/sp"));
    if (!value) {
        return false;
    }
    folder = *value;
    return true;
}
