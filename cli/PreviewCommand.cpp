#include "cli/PreviewCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "cli/ChangeRequest.h"
#include "cli/ExitStatus.h"
#include "cli/Login.h"
#include "cli/Messages.h"
#include "cli/Progress.h"
#include "cli/Terminal.h"
#include "cli/TextTable.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Csv.h"
#include "update/UpdatePass.h"

namespace cli {
namespace {

constexpr std::size_t kExamplesPerTable = 3;

class ChangeCollector : public update::PassRecorder {
public:
    void priceChanged(const update::PriceChange& change) override { changes.push_back(change); }
    std::vector<update::PriceChange> changes;
};

struct StorePreview {
    const StoreTarget* store = nullptr;
    std::optional<update::PassReport> report;  // empty when it failed
    std::string failure;
    std::vector<update::PriceChange> changes;
};

// The CSV goes to a file beside the target and is renamed over it at the
// end, so a preview that cannot finish leaves an existing file as it was.
class CsvOutput {
public:
    explicit CsvOutput(const std::string& target) : target_(target)
    {
        if (target == "-") {
            out_ = stdout;
            return;
        }
        temporary_ = target + ".part" + std::to_string(::getpid());
        out_ = std::fopen(temporary_.c_str(), "wb");
        if (!out_) throw std::runtime_error("cannot write " + target + ": " + std::strerror(errno));
    }
    ~CsvOutput()
    {
        if (out_ && out_ != stdout) {
            std::fclose(out_);
            std::remove(temporary_.c_str());
        }
    }
    CsvOutput(const CsvOutput&) = delete;
    CsvOutput& operator=(const CsvOutput&) = delete;

    bool toStdout() const { return out_ == stdout; }
    void write(const std::vector<std::string>& fields)
    {
        const std::string record = journal::csvRecord(fields);
        std::fwrite(record.data(), 1, record.size(), out_);
    }
    void commit()
    {
        if (out_ == stdout) {
            std::fflush(stdout);
            return;
        }
        const bool written = std::ferror(out_) == 0 && std::fflush(out_) == 0;
        const bool closed = std::fclose(out_) == 0;
        out_ = nullptr;
        if (!written || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            const int error = errno;
            std::remove(temporary_.c_str());
            throw std::runtime_error("cannot write " + target_ + ": " + std::strerror(error));
        }
    }

private:
    std::string target_;
    std::string temporary_;
    std::FILE* out_ = nullptr;
};

StorePreview previewStore(const StoreTarget& store, std::size_t index, const RateChange& change, const Login& login,
                          ProgressBoard& board)
{
    StorePreview preview{&store, std::nullopt, {}, {}};
    firebird::DatabaseSession session;
    firebird::Query qryTemp(session);
    board.status(index, "connecting");
    try {
        session.connect(connectionParams(login, store.connectionString));
    } catch (const std::exception& e) {
        preview.failure = "connection failed: " + oneLine(e.what());
        board.finished(index, preview.failure);
        return preview;
    }
    update::PassSettings settings;
    settings.oldRateText = change.oldRateText;
    settings.newRateText = change.newRateText;
    settings.xjSeries = change.xjSeries;
    settings.rollBackAtEnd = true;
    StoreProgress progress(board, index, change.taxCode);
    ChangeCollector collector;
    try {
        const update::PassReport report = update::runUpdatePass(session, qryTemp, settings, progress, collector);
        if (report.outcome == update::PassOutcome::Stopped) {
            preview.failure = "stopped";
        } else {
            preview.report = report;
            preview.changes = std::move(collector.changes);
        }
    } catch (const std::exception& e) {
        preview.failure = "failed: " + oneLine(e.what());
    }
    board.finished(index, preview.report ? std::to_string(preview.report->changed()) + " prices would change"
                                         : preview.failure);
    return preview;
}

void printPreview(std::FILE* out, const StorePreview& preview, const RateChange& change)
{
    const StoreTarget& store = *preview.store;
    const std::string where = store.remote ? store.named : store.named + " (" + store.connectionString + ")";
    std::fprintf(out, "%s: %s\n", where.c_str(), change.describe().c_str());
    if (!preview.report) {
        std::fprintf(out, "  %s\n\n", preview.failure.c_str());
        return;
    }
    TextTable counts({"TABLE", "READ", "MATCHED", "CHANGING"}, {false, true, true, true});
    for (std::size_t t = 0; t < std::size(update::priceTables); ++t) {
        const update::TableCounts& c = preview.report->tables[t];
        counts.add({update::priceTables[t].name, std::to_string(c.read), std::to_string(c.matched),
                    std::to_string(c.changed)});
    }
    counts.print(out, "  ");

    TextTable examples({"TABLE", "MENU CODE", "CODE", "PRICE NOW", "PRICE AFTER"}, {false, false, false, true, true});
    for (const update::PriceTable& table : update::priceTables) {
        std::size_t shown = 0;
        for (const update::PriceChange& c : preview.changes)
            if (c.table == &table && shown++ < kExamplesPerTable)
                examples.add({table.name, c.menuCode, c.code, c.before.text(), c.after.text()});
    }
    if (!examples.empty()) {
        std::fprintf(out, "  for example:\n");
        examples.print(out, "    ");
    }
    std::fputc('\n', out);
}

}  // namespace

int runPreview(const CommandLine& line)
{
    const ChangeRequest request = resolveChangeRequest(line);
    const Login login = findLogin(line.settingsFile);

    std::unique_ptr<CsvOutput> csv;
    try {
        if (line.csv) csv = std::make_unique<CsvOutput>(*line.csv);
    } catch (const std::exception& e) {
        tell(e.what());
        return kFailed;
    }

    std::vector<std::string> names;
    for (const StoreTarget& store : request.stores) names.push_back(store.named);
    std::vector<StorePreview> previews;
    {
        ProgressBoard board(names, stderrIsTerminal());
        for (std::size_t i = 0; i < request.stores.size(); ++i)
            previews.push_back(previewStore(request.stores[i], i, request.change, login, board));
    }

    // With the CSV on stdout, the report moves to stderr.
    std::FILE* report = csv && csv->toStdout() ? stderr : stdout;
    bool failed = false;
    for (const StorePreview& preview : previews) {
        printPreview(report, preview, request.change);
        failed = failed || !preview.report;
    }

    if (csv) {
        // Several stores: a first column says which store a row belongs to.
        const bool severalStores = request.stores.size() > 1;
        std::vector<std::string> header = {"table", "menu_code", "code", "price_before", "price_after"};
        if (severalStores) header.insert(header.begin(), "database");
        csv->write(header);
        for (const StorePreview& preview : previews)
            for (const update::PriceChange& c : preview.changes) {
                std::vector<std::string> fields = {c.table->name, c.menuCode, c.code, c.before.text(), c.after.text()};
                if (severalStores) fields.insert(fields.begin(), preview.store->named);
                csv->write(fields);
            }
        try {
            csv->commit();
        } catch (const std::exception& e) {
            tell(e.what());
            return kFailed;
        }
    }
    if (failed) tell("some stores could not be previewed; no price was changed anywhere");
    return failed ? kFailed : kSuccess;
}

}  // namespace cli
