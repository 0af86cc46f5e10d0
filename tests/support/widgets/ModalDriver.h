// Answers the modal boxes a widget test opens: a timer on the main thread looks at
// QApplication::activeModalWidget() while the box's own event loop runs, records
// what it shows (class, title, text and the text ids "⟦id⟧" of the test language
// pack found in title and text) and closes it with the test's answer. A box that
// is recorded and answered once each time it is shown. Main thread; lives as long as the test.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace sxtest {

struct ModalRecord {
    QString className;  // the box's meta-object class ("QMessageBox", "QDialog"…)
    QString objectName;
    QString title;
    QString text;         // a message box's text, or the texts of labels and text views
    QStringList textIds;  // the pack's ids in title then text, in order ("1136")
};

class ModalDriver : public QObject {
    Q_OBJECT
public:
    // Answers a box; the default accepts it (a message box: its default button).
    using Answer = std::function<void(QWidget*)>;

    explicit ModalDriver(Answer answer = Answer());

    // Sets the answer for boxes still to come.
    void SetAnswer(Answer answer) { m_answer = std::move(answer); }
    const QList<ModalRecord>& Records() const { return m_records; }

    // Answers that close a box: accept, reject, or click a message-box button.
    static void Accept(QWidget* box);
    static void Reject(QWidget* box);
    static Answer ClickButton(int standardButton);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Poll();
    static ModalRecord Describe(QWidget* box);

    Answer m_answer;
    QTimer m_timer;
    QList<ModalRecord> m_records;
    QPointer<QWidget> m_pLastAnswered;
};

}  // namespace sxtest
