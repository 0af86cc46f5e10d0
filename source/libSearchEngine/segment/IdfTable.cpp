// Loading the IDF table (see IdfTable.h).
#include "segment/IdfTable.h"

#include <algorithm>
#include <vector>

#include "segment/SegmentFiles.h"

// Reads the whole file, then parses it line by line into the word table while collecting the same
// numbers in a separate list. That list exists only to find the median, which Idf returns for
// words the table lacks. A bad line or a file without entries fails the load with a message in
// error, so the median is always taken from at least one value.
bool CIdfTable::Load(const QString& path, std::string& error) {
    QByteArray bytes;
    if (!ReadDataFile(path, bytes, error)) {
        return false;
    }
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    std::vector<double> values;
    // One more than the line feeds, for a last line that has none.
    values.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    m_idf.reserve(values.capacity());  // one table, never rehashed while loading
    const bool read = ForEachLine(text, [&](int number, std::string_view line) {
        const LineFields fields = SplitFields(line, ' ');
        double idf = 0;
        if (fields.count != 2 || !ParseNumber(fields.items[1], idf)) {
            error = path.toStdString() + ":" + std::to_string(number) + ": expected \"word idf\"";
            return false;
        }
        m_idf[std::string(fields.items[0])] = idf;
        values.push_back(idf);
        return true;
    });
    if (!read) {
        return false;
    }
    if (values.empty()) {
        error = path.toStdString() + ": no entries";
        return false;
    }
    // A partial sort is enough for one position. With an even count this is the upper middle: 5,
    // 1, 9, 3 gives index 2, which is 5.
    auto middle = values.begin() + values.size() / 2;
    std::nth_element(values.begin(), middle, values.end());
    m_median = *middle;
    return true;
}

double CIdfTable::Idf(const std::string& word) const {
    const auto it = m_idf.find(word);
    return it == m_idf.end() ? m_median : it->second;
}
