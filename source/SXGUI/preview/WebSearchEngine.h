// The process-wide list of web search engines behind the preview's "search the
// web" submenus: each engine has a name, an icon and the public https address of
// its result page with "%1" where the search text goes. The map is ordered by
// name, so every menu built from it lists the engines alphabetically; there is no
// default engine. An address is opened only when the user picks an engine.
//
// The icons are lettered badges drawn here (a coloured rounded square with the
// engine's initials), never an engine's logo.
//
// Made on first use; user-interface thread (icons and opening addresses need it).
#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

#include "core/Singleton.h"

class CWebSearchEngine : public CSingleton<CWebSearchEngine> {
public:
    struct Engine {
        QIcon icon;
        // Absolute https address with "%1" where the percent-encoded text goes.
        QString queryTemplate;
    };

    CWebSearchEngine();

    const QMap<QString, Engine>& GetEngines() const { return m_engines; }

    // The address that searches engine for text: text as UTF-8 with every byte but
    // letters, digits and "-._~" percent-encoded in place of "%1". Empty for an
    // unknown engine.
    QString QueryAddress(const QString& engine, const QString& text) const;

    // Opens QueryAddress in the desktop's browser and reports the usage event;
    // false for an unknown engine (nothing reported or opened) or when the desktop
    // cannot open the address.
    bool SearchOnline(const QString& engine, const QString& text) const;

private:
    QMap<QString, Engine> m_engines;
};
