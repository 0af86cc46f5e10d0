// The show/hide button of a password field: a 22 by 22 flat button that shows the
// key icon while the password is hidden; a click shows it in clear (lock icon), the
// next hides it again. With ReadOnlyWhileHidden the field can be edited only while
// the password is shown, and it emits no signals while it is switched. The only
// way a library password is shown in clear. The icons follow every switch of
// style. UI thread.
#pragma once

#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;

class CPasswordToggle : public QObject {
    Q_OBJECT

public:
    enum Mode { AlwaysEditable, ReadOnlyWhileHidden };

    // The button is made as a child of parent; field must outlive this object.
    CPasswordToggle(QLineEdit* field, Mode mode, QWidget* parent);

    QPushButton* Button() const { return m_pButton; }
    bool IsShown() const;
    // Shows the password in clear or hides it, as a click does.
    void Toggle();
    // The field and its button side by side, without margin.
    QWidget* MakeRow(QWidget* parent) const;

private:
    void Apply(bool shown);
    // The icon of the state shown, in the style in force.
    void DrawIcon();

    QLineEdit* m_pField;
    QPushButton* m_pButton;
    Mode m_mode;
};
