// The search program's command line read left to right: an option that takes a
// value takes the argument right after it, whatever it looks like, before any
// later argument is looked at, so "/s /di" searches for "/di" and never deletes.
// Only the first occurrence of an option counts; a later one, and any argument
// that is neither an option nor a value, is stray. Options compare exactly and
// case-sensitively. Holds no state beyond the parsed list; any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

class CCommandLine {
public:
    // args[0] is the program path and is skipped.
    explicit CCommandLine(const QStringList& args);

    // Whether the option is given (with or without a value).
    bool Has(const QString& option) const;
    // The option's value; none when the option is missing or ends the list.
    std::optional<QString> Value(const QString& option) const;
    // Whether anything but the program path was given.
    bool IsEmpty() const { return m_bEmpty; }
    // Whether some argument is neither a known option nor an option's value.
    bool HasStray() const { return m_bStray; }

private:
    static bool TakesValue(const QString& option);
    static bool IsFlag(const QString& option);

    QHash<QString, std::optional<QString>> m_options;
    bool m_bEmpty = true;
    bool m_bStray = false;
};

// Search arguments: keywords = "/s" value trimmed; only when they are not empty
// are folder ("/d"), name ("/n"), extensions ("/e") and search type ("/st", 0
// when not a number) read. A missing option leaves its output unchanged. True
// when the keywords are not empty.
bool ParseSearchArguments(const QStringList& args, QString& keywords, QString& folder,
                          QString& name, QString& exts, int& searchType);
// True (folder stored) when "/sp" is given with a value.
bool ParseFolderArgument(const QStringList& args, QString& folder);
