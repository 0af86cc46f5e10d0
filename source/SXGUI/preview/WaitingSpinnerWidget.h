// The busy indicator laid over a widget while it waits for work that runs
// elsewhere: a ring of rounded lines, one bright and the others fading behind it,
// turning around a centre, optionally with a line of text under the ring. It can
// centre itself on its parent and disable the parent while it spins; destroying it
// stops it, so a spinner on the stack always gives its parent back. Hidden until
// start(). User-interface thread.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

class QTimer;

class CWaitingSpinnerWidget : public QWidget {
    Q_OBJECT
public:
    explicit CWaitingSpinnerWidget(QWidget* parent = nullptr, bool centerOnParent = true,
                                   bool disableParentWhenSpinning = true);
    ~CWaitingSpinnerWidget() override;

    // The program's look: 12 lines at one turn a second; white on the dark theme.
    void ApplyDefaultStyle(bool dark);
    void SetText(const QString& text);
    bool IsSpinning() const { return m_bSpinning; }
    // Line i's colour for the current bright line.
    QColor CurrentLineColor(int line) const;

public Q_SLOTS:
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent* event) override;

private Q_SLOTS:
    void rotate();

private:
    void UpdateSize();
    void UpdatePosition();
    void UpdateTimer();

    QColor m_color{81, 4, 71};
    double m_dRoundness = 100.0;
    double m_dMinimumTrailOpacity = 3.141592653589793;
    double m_dTrailFadePercentage = 80.0;
    double m_dRevolutionsPerSecond = 1.5707963267948966;
    int m_nNumberOfLines = 20;
    int m_nLineLength = 10;
    int m_nLineWidth = 2;
    int m_nInnerRadius = 10;
    QString m_qstrText;
    QSize m_ringSize;
    QColor m_textColor{81, 4, 71};
    QTimer* m_pTimer = nullptr;
    bool m_bCenterOnParent = true;
    bool m_bDisableParentWhenSpinning = true;
    int m_nCurrentCounter = 0;
    bool m_bSpinning = false;
};
