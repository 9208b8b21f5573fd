#include "Dataset.h"
#include "Stopwatch.h"
#include "Variants.h"

#include "app/Dialogs.h"
#include "app/Update_TaxRate_SPrice.h"

#include <QApplication>
#include <QPushButton>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace update_bench {
namespace {

// The operator who answers Yes and reads every box.
class AnsweringDialogs : public app::Dialogs {
public:
    void information(const QString& text) override { shown << text; }
    Answer confirm(const QString&, const QString&) override { return Answer::Yes; }
    void failure(const QString& text) override { shown << "failure: " + text; }
    std::optional<QString> chooseFolder(const QString&) override { return std::nullopt; }

    QStringList shown;
};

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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
        update::DatabaseSession warmUp;
        warmUp.connect({kUser, "", databaseFile.string()});
    }

    AnsweringDialogs dialogs;
    Tfrm_Vorn window(QString::fromStdString(settingsFolder.string()), &dialogs);
    window.show();
    QApplication::processEvents();

    const Stopwatch clock;
    window.btnExecute->click();
    const double seconds = clock.seconds();

    if (dialogs.shown != QStringList{"Update Completed"})
        throw std::runtime_error("the window showed: " + dialogs.shown.join(" | ").toStdString());
    return {rows, seconds};
}

}  // namespace update_bench
