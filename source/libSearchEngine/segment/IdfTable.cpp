// Loading the IDF table (see IdfTable.h).
#include "segment/IdfTable.h"

#include <algorithm>
#include <vector>

#include "segment/SegmentFiles.h"

bool CIdfTable::Load(const QString& path, std::string& error) {
    std::vector<TextLine> lines;
    if (!ReadTextLines(path, lines, error)) {
        return false;
    }
    std::vector<double> values;
    values.reserve(lines.size());
    for (const TextLine& line : lines) {
        const std::vector<std::string> fields = SplitFields(line.text, ' ');
        double idf = 0;
        if (fields.size() != 2 || !ParseNumber(fields[1], idf)) {
            error =
                path.toStdString() + ":" + std::to_string(line.number) + ": expected \"word idf\"";
            return false;
        }
        m_idf[fields[0]] = idf;
        values.push_back(idf);
    }
    if (values.empty()) {
        error = path.toStdString() + ": no entries";
        return false;
    }
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    m_median = *middle;
    return true;
}

double CIdfTable::Idf(const std::string& word) const {
    const auto it = m_idf.find(word);
    return it == m_idf.end() ? m_median : it->second;
}
