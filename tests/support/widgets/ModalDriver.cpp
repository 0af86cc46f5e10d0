// Modal box driver of the widget tests (see ModalDriver.h).
#include "ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

namespace sxtest {

namespace {

// Often enough that a test does not notice the wait, rarely enough to cost nothing.
constexpr int kPollIntervalMs = 20;

// A message box gives only its main text. For other widgets the labels at any depth come first,
// then the text edits, one per line, whether visible or not.
QString ShownText(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        return message->text();
    }
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (QTextEdit* edit : box->findChildren<QTextEdit*>()) {
        texts << edit->toPlainText();
    }
    return texts.join(QLatin1Char('\n'));
}

// Collects the digits between the brackets U+27E6 and U+27E7, in text order and with repeats kept:
// "⟦12⟧ Save ⟦7⟧" gives "12" and "7".
QStringList TextIds(const QString& text) {
    static const QRegularExpression id(QStringLiteral("\u27e6(\\d+)\u27e7"));
    QStringList ids;
    auto it = id.globalMatch(text);
    while (it.hasNext()) {
        ids << it.next().captured(1);
    }
    return ids;
}

}  // namespace

// A timer does the work because exec() blocks the test's code but runs an event loop of its own,
// in which the timeouts still arrive.
ModalDriver::ModalDriver(Answer answer) : m_answer(std::move(answer)) {
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start(kPollIntervalMs);
}

// Clicking the default button makes that button the message box's result. Without one, a dialog is
// simply accepted, and a widget that is no QDialog stays as it is.
void ModalDriver::Accept(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box); message && message->defaultButton()) {
        message->defaultButton()->click();
        return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(box)) {
        dialog->accept();
    }
}

void ModalDriver::Reject(QWidget* box) {
    if (auto* dialog = qobject_cast<QDialog*>(box)) {
        dialog->reject();
    }
}

// The returned answer does nothing if the box is no message box or lacks that button. Poll has by
// then marked the box as answered, so it stays open without another try.
ModalDriver::Answer ModalDriver::ClickButton(int standardButton) {
    return [standardButton](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        QAbstractButton* button =
            message ? message->button(QMessageBox::StandardButton(standardButton)) : nullptr;
        if (button) {
            button->click();
        }
    };
}

// Answers a box once for each time it is shown; later ticks skip it while it stays the active one.
void ModalDriver::Poll() {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == m_pLastAnswered) {
        return;
    }
    // The record is taken before the answer, which may close the box. The mark and the event
    // filter are also set first, because the answer can hide the box before it returns, and
    // eventFilter must see that to clear the mark.
    m_records << Describe(box);
    m_pLastAnswered = box;
    box->installEventFilter(this);
    (m_answer ? m_answer : Answer(&ModalDriver::Accept))(box);
}

// Only watches: returning false lets each event go on to the box.
bool ModalDriver::eventFilter(QObject* watched, QEvent* event) {
    // A box shown again (exec() once more) is a new box to answer.
    if (event->type() == QEvent::Hide && watched == m_pLastAnswered) {
        watched->removeEventFilter(this);
        m_pLastAnswered = nullptr;
    }
    return false;
}

ModalRecord ModalDriver::Describe(QWidget* box) {
    ModalRecord record;
    record.className = QString::fromLatin1(box->metaObject()->className());
    record.objectName = box->objectName();
    record.title = box->windowTitle();
    record.text = ShownText(box);
    // Ids from the title come before those from the text, and the line break keeps the end of one
    // and the start of the other from forming an id together.
    record.textIds = TextIds(record.title + QLatin1Char('\n') + record.text);
    return record;
}

}  // namespace sxtest
