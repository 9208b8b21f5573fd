#pragma once
// Columns lined up for reading on a terminal; the last column is not padded,
// so a long message there does not widen the others.
//   TextTable t({"STORE", "CHANGED"}, {false, true});
//   t.add({"/srv/s1", "12"});  t.print(stdout);
//   STORE    CHANGED
//   /srv/s1       12
#include <cstdio>
#include <string>
#include <vector>

namespace cli {

class TextTable {
public:
    TextTable(std::vector<std::string> header, std::vector<bool> alignRight);
    void add(std::vector<std::string> row);
    bool empty() const { return rows_.empty(); }
    void print(std::FILE* out, const std::string& indent = {}) const;

private:
    std::vector<std::string> header_;
    std::vector<bool> alignRight_;
    std::vector<std::vector<std::string>> rows_;
};

}  // namespace cli
