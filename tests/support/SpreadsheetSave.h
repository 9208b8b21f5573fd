#pragma once
// A journal as a spreadsheet in a locale that writes decimal commas saves it
// again: fields separated by ';' (a field quoted only where it holds one, a
// quote or a line break), every price of a price row with a decimal comma,
// every other cell as it read.
#include <string>
#include <vector>

#include "journal/Csv.h"

namespace test_support {

inline std::string savedWithDecimalCommas(const std::string& journalText)
{
    std::string saved;
    journal::CsvReader reader(journalText);
    for (bool header = true; auto record = reader.next(); header = false) {
        std::vector<std::string>& fields = *record;
        if (!header && fields.size() == 5 && fields[0].rfind('#', 0) != 0)
            for (std::string* price : {&fields[3], &fields[4]})
                if (const std::size_t point = price->find('.'); point != std::string::npos) (*price)[point] = ',';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) saved += ';';
            if (fields[i].find_first_of(";\"\r\n") == std::string::npos) {
                saved += fields[i];
                continue;
            }
            saved += '"';
            for (const char c : fields[i]) saved += c == '"' ? std::string("\"\"") : std::string(1, c);
            saved += '"';
        }
        saved += "\r\n";
    }
    return saved;
}

}  // namespace test_support
