// Placeholder of the picture view until the real one lands: it shows no picture,
// so the file viewer shows the text only. Main thread, except Stop (any thread).
#pragma once

#include <QScrollArea>
#include <QString>

class CFileImageView : public QScrollArea {
public:
    explicit CFileImageView(QWidget* parent);

    // True once the picture is shown; the placeholder never shows one.
    bool LoadImage(const QString& file);
    void Stop() {}
};
