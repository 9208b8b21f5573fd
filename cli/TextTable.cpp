/*
 * Collects rows of text and prints them as columns two blanks apart. The constructor and add fit
 * alignments and rows to the header's length, which lets print index them all by one column
 * number.
 */
#include "cli/TextTable.h"

#include <algorithm>

#include "cli/Messages.h"

namespace cli {

TextTable::TextTable(std::vector<std::string> header, std::vector<bool> alignRight)
    : header_(std::move(header)), alignRight_(std::move(alignRight))
{
    alignRight_.resize(header_.size(), false);
}

void TextTable::add(std::vector<std::string> row)
{
    // A short row gains empty cells; cells beyond the header are dropped.
    row.resize(header_.size());
    rows_.push_back(std::move(row));
}

void TextTable::print(std::FILE* out, const std::string& indent) const
{
    // Widths are measured on terminalText's result, since that is what gets printed.
    std::vector<std::vector<std::string>> rows;
    rows.reserve(rows_.size());
    for (const auto& row : rows_) {
        std::vector<std::string>& shown = rows.emplace_back();
        for (const std::string& cell : row) shown.push_back(terminalText(cell));
    }
    std::vector<std::size_t> widths(header_.size());
    for (std::size_t c = 0; c < header_.size(); ++c) {
        widths[c] = header_[c].size();
        for (const auto& row : rows) widths[c] = std::max(widths[c], row[c].size());
    }
    auto printRow = [&](const std::vector<std::string>& row) {
        std::string line = indent;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const bool last = c + 1 == row.size();
            // The subtraction cannot wrap below zero, as widths[c] is the largest size in the
            // column: with width 8, "/srv/s1" gets one blank.
            const std::string padding(widths[c] - row[c].size(), ' ');
            if (alignRight_[c]) line += padding + row[c];
            else line += last ? row[c] : row[c] + padding;
            if (!last) line += "  ";
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), out);
    };
    printRow(header_);
    for (const auto& row : rows) printRow(row);
}

}  // namespace cli
