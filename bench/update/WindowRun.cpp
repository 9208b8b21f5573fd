#include "Dataset.h"
#include "Stopwatch.h"
#include "Variants.h"

#include "app/Dialogs.h"
#include "app/Update_TaxRate_SPrice.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QWindow>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace update_bench {
namespace {

// The operator who answers Yes and reads every box; the clock runs from the
// Yes to the completion box, as the operator waits for it.
class AnsweringDialogs : public app::Dialogs {
public:
    void information(const QString& text) override
    {
        if (text.startsWith("Update Completed\n") && sinceYes) secondsToCompletion = sinceYes->seconds();
        shown << text;
    }
    Answer confirm(const QString&, const QString&, Answer) override
    {
        sinceYes.emplace();
        return Answer::Yes;
    }
    // Each run is on a fresh copy, so a repeat would be a fault of the benchmark.
    Answer question(const QString& text) override
    {
        shown << "question: " + text;
        return Answer::No;
    }
    void failure(const QString& text) override { shown << "failure: " + text; }
    std::optional<QString> chooseFolder(const QString&) override { return std::nullopt; }
    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>&) override
    {
        return std::nullopt;
    }

    QStringList shown;
    std::optional<Stopwatch> sinceYes;
    double secondsToCompletion = 0;
};

// On a real display the window is mapped some time after show(); the click
// waits for it, so the pass is drawn as the operator would see it.
void waitUntilExposed(QWidget& window)
{
    const Stopwatch waiting;
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (waiting.seconds() > 10) throw std::runtime_error("the window was never exposed");
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
}

void writeSettings(const std::filesystem::path& folder, const std::filesystem::path& databaseFolder)
{
    std::ofstream ini(folder / "Update.ini", std::ios::binary);
    ini << "[VORN]\r\nDB_PATH=" << databaseFolder.string() << "\r\nOLDRATE=" << kOldRate
        << "\r\nNEWRATE=" << kNewRate << "\r\nTAXCODE=" << kTaxCodeIndex << "\r\nXJCHECK=0\r\n";
    if (!ini) throw std::runtime_error("cannot write " + (folder / "Update.ini").string());
}

}  // namespace

RunResult runWindow(const std::filesystem::path& databaseFile)
{
    // The driver chooses the platform (a virtual X display or offscreen);
    // started by hand, offscreen unless told otherwise.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::filesystem::path settingsFolder = databaseFile.parent_path() / "settings";
    std::filesystem::create_directories(settingsFolder);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder and complains without one.
        const std::filesystem::path runtime = settingsFolder / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    static int argc = 1;
    static char name[] = "update_bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);

    writeSettings(settingsFolder, databaseFile.parent_path());
    const std::int64_t rows = rowsSelected(makeDataset());

    // Load the engine once, as the other variants do before their clock; the
    // database itself closes again on detach, so no page stays cached.
    {
        firebird::DatabaseSession warmUp;
        warmUp.connect({kUser, "", databaseFile.string()});
    }

    AnsweringDialogs dialogs;
    Tfrm_Vorn window(QString::fromStdString(settingsFolder.string()), &dialogs);
    window.show();
    waitUntilExposed(window);

    window.btnExecute->click();

    if (dialogs.shown.size() != 1 || !dialogs.shown[0].startsWith("Update Completed\n"))
        throw std::runtime_error("the window showed: " + dialogs.shown.join(" | ").toStdString());
    return {rows, dialogs.secondsToCompletion};
}

}  // namespace update_bench
