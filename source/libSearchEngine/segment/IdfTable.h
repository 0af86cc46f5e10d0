// Inverse document frequencies for keyword extraction. A word not in the table gets
// the table's median, so an unknown word ranks as an ordinary one. Read-only after
// Load; any thread.
//
// File format: one "word idf" per line, separated by a space; idf a decimal number.
#pragma once

#include <QString>
#include <string>
#include <unordered_map>

class CIdfTable {
public:
    bool Load(const QString& path, std::string& error);
    double Idf(const std::string& word) const;

private:
    std::unordered_map<std::string, double> m_idf;
    double m_median = 0;
};
