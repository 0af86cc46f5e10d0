// A global hot key of the X11 desktop: activated is emitted when its key is
// pressed anywhere on the desktop, while it is enabled. setShortcut registers the
// first key of a sequence (replacing the previous one); isValid tells whether that
// succeeded. An empty or unknown key, a key another client holds, or no X11
// display leaves it invalid; shortcut() still gives the last sequence set.
// Disabling keeps the grab but emits nothing. Destroying it releases its key.
// See CGlobalKeyGrabs for how several objects of one process share a key.
// Main thread.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <memory>

class QxtGlobalShortcutPrivate;

class QxtGlobalShortcut : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled)
    Q_PROPERTY(bool valid READ isValid)
    Q_PROPERTY(QKeySequence shortcut READ shortcut WRITE setShortcut)

public:
    explicit QxtGlobalShortcut(QObject* parent = nullptr);
    ~QxtGlobalShortcut() override;

    bool setShortcut(const QKeySequence& shortcut);
    QKeySequence shortcut() const;
    bool isEnabled() const;
    bool isValid() const;
    // The X key code and modifier mask of the key set last (0 for none).
    quint32 nativeKey() const;
    quint32 nativeModifiers() const;

public slots:
    void setEnabled(bool enabled = true);
    void setDisabled(bool disabled = true);

signals:
    void activated(QxtGlobalShortcut* self);

private:
    std::unique_ptr<QxtGlobalShortcutPrivate> d;
};
