// The advanced search guide: a small dialog that builds an operator query (search
// type 2: "&" and, "|" or, "!" not, quoted phrases, parentheses) from three plain
// word lists, so the user need not learn the syntax, and runs it in the main
// window or in a new window. The window creates it once and keeps it: its words
// and check boxes stay as the user left them, and its icons follow every switch of
// style.
//
// Words of one list are separated by ";", "|" or a full-width semicolon; empty
// words are dropped. The query is "(<last pattern>)" when searching within the
// results, then "&(<all words joined by &>)" and "&(<any words joined by |>)" (the
// first term without "&"), then " !(<none words joined by |>)".
// Main thread.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QLineEdit;

class CAdvSearchGuide : public QDialog {
    Q_OBJECT

public:
    // What the guide reads of and does to the main window.
    struct Window {
        std::function<QString()> lastPattern;
        std::function<QString()> lastDir;
        std::function<QString()> lastExts;
        // Puts the query into the search box as type 2 and searches.
        std::function<void(const QString& query)> searchHere;
    };

    // The words the user typed, as the dialog hands them to the query builder.
    struct Words {
        QString all, any, none;
        bool allPhrase = false, anyPhrase = false, nonePhrase = false;
        bool withinResults = false;
    };
    // What a click builds: the query, whether words were given, and the text id of
    // the box to show instead (0: none).
    struct Query {
        QString text;
        bool wordsGiven = false;
        int errorTextId = 0;
    };

    CAdvSearchGuide(QWidget* parent, Window window);

    // One list's words joined by op ("&" or "|"), each quoted when phrase is set;
    // empty when no word is given.
    static QString JoinWords(const QString& text, bool phrase, const QString& op);
    static Query Build(const Words& words, const QString& lastPattern);

private slots:
    void onClicked(QAbstractButton* button);

private:
    QLineEdit* AddGroup(int titleId, QCheckBox*& phrase);
    Words CurrentWords() const;
    bool ShowProblem(const Query& query, bool searchHere);

    Window m_window;
    QCheckBox* m_checkWithin = nullptr;
    QLineEdit* m_editAll = nullptr;
    QLineEdit* m_editAny = nullptr;
    QLineEdit* m_editNone = nullptr;
    QCheckBox* m_phraseAll = nullptr;
    QCheckBox* m_phraseAny = nullptr;
    QCheckBox* m_phraseNone = nullptr;
};
