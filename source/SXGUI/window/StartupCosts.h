// The start-up line: one log line at the program's start with the time three of
// its costs take, so a slow start shows where it goes:
//   - the text catalogue: the language set-up (SetupLanguage), measured as it runs;
//   - both style sheets: the light and the dark sheet, each read from the
//     resources, set on a probe of the window's kinds of widget and polished
//     (where Qt parses a sheet and matches its rules); the probe is not shown and
//     the application's own sheet is left alone;
//   - the first 300 icon lookups: file names as a result list's first rows ask
//     them (GetFileIcon), their suffixes taken in turn from the file-type store,
//     so each known suffix is a first lookup once; the icons stay cached for the
//     result list.
// Line: "Start-up costs: text catalogue N ms, style sheets N ms, 300 icon lookups
// N ms (M suffixes)." Main thread, after the settings store and the application.
#pragma once

#include <QString>
#include <functional>

class CStartupCosts {
public:
    static constexpr int kIconLookups = 300;

    // Runs setup and keeps its time as the text catalogue's.
    void MeasureCatalogue(const std::function<void()>& setup);
    void MeasureStyleSheets();
    void MeasureIconLookups();
    QString Line() const;
    // Writes Line() to standard output and the log file.
    void Log() const;

private:
    double m_catalogueMs = 0;
    double m_sheetsMs = 0;
    double m_iconsMs = 0;
    int m_nSuffixes = 0;
};
