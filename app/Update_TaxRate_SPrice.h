#pragma once
// The one window of the program: the operator names the back-office database
// folder, the old and new tax rate and the tax code, then saves the entries or
// runs the selling-price update, whose progress the window shows.
#include "app/Dialogs.h"
#include "app/EntryText.h"
#include "firebird/DatabaseSession.h"
#include "firebird/Query.h"
#include "journal/Journal.h"
#include "journal/RepeatGuard.h"
#include "pricing/Currency.h"
#include "settings/Settings.h"
#include "update/UpdatePass.h"

#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class Tfrm_Vorn : public QWidget {
    Q_OBJECT
public:
    // settingsFolder: where "Update.ini" lives; empty means the program's folder.
    // dialogs: the seam for every box; null means the real ones.
    explicit Tfrm_Vorn(const QString& settingsFolder = QString(), app::Dialogs* dialogs = nullptr,
                       QWidget* parent = nullptr);
    ~Tfrm_Vorn() override;

    // Components, named as the operator's documentation names them.
    QGroupBox* GroupBox1;
    QLabel* Label4;
    QLineEdit* edOldRate;
    QLineEdit* edNewRate;
    QLabel* Label5;
    QPushButton* btnExecute;
    QPushButton* btnClose;
    QProgressBar* ProgressBar1;
    QLabel* Label2;
    QLineEdit* edDBPath;
    QPushButton* btnBrowse;
    firebird::DatabaseSession dbVuraDezter;
    firebird::Query qryUpdate;
    firebird::Query qryTemp;
    QLabel* lblTable;
    QPushButton* Button1;
    QLabel* Label1;
    QComboBox* cboTaxCode;
    QCheckBox* chkXJ;

    QString IniFileName;
    QString AppPath;
    double RoundValue = 0.0;

    // Plain operations.
    bool validate();
    static bool IsStrANumber(const std::string& text);
    static long double RoundUp(long double value, std::uint16_t digits);
    static long double RoundN(long double value, std::int32_t digits);
    static long double RoundToValue(const std::string& mode, pricing::Currency value, pricing::Currency step);

public slots:
    void btnCloseClick();
    void btnExecuteClick();
    void btnBrowseClick();
    void Button1Click();

    // True from a confirmed "Execute" until its pass has ended.
    bool passRunning() const { return passRunning_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createComponents();
    void FormCreate();
    settings::Entries entriesFromControls() const;
    void writeSettings(const settings::Entries& entries);
    bool validate(const settings::Entries& entries);
    // Runs a handler body; a failure it raises is shown in the failure box and
    // never crosses the event loop.
    template <typename Body> void guarded(Body&& body);
    void readDecimalSeparator();
    void executeUpdate();
    void runPass(const std::string& database, const std::string& userName, const update::PassSettings& change);
    // The change about to be made, for the journal and the repeat guard.
    journal::JournalInfo journalHeader(const std::string& database, const std::string& userName,
                                       const update::PassSettings& change);
    // The entries that define the change, "Save Setting" and "Execute":
    // disabled while a confirmed "Execute" runs, so the pass makes (and its
    // journal records) the change that was confirmed. "Close" stays enabled.
    void lockEntries(bool locked);
    bool repeatConfirmed(const journal::GuardFinding& found);
    // "journal" beside Update.ini.
    std::filesystem::path journalFolder() const;
    void resetAfterPass();
    void stopPassThenClose();

    std::unique_ptr<app::Dialogs> ownDialogs_;
    app::Dialogs* dialogs_;
    // The current regional decimal separator (one character, "." when unknown).
    char decimalSeparator_ = '.';
    // The bytes each edit box was filled from, so an untouched entry is saved,
    // checked and connected with exactly those bytes.
    app::EntryText dbPathEntry_;
    app::EntryText oldRateEntry_;
    app::EntryText newRateEntry_;
    bool passRunning_ = false;
    bool stopRequested_ = false;
    bool closeAfterPass_ = false;

    friend class WindowPassObserver;
};
