#pragma once
// The one window of the program, drawn with Qt: the operator names the
// back-office database folder, the old and new tax rate and the tax code,
// then saves the entries or runs the selling-price update, whose progress
// the window shows. What the window does is window::WindowFlow's; this class
// draws it and hands it the clicks.
#include "app/Dialogs.h"
#include "window/WindowFlow.h"
#include "window/WindowView.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "pricing/Currency.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class Tfrm_Vorn : public QWidget, private window::WindowView {
    Q_OBJECT
    // First, so that the session and the queries below can name its own.
    window::WindowFlow flow_;

public:
    // settingsFolder: the folder taken for the program's, where "Update.ini"
    // lives unless it can hold none there (settings/SettingsFolder.h); empty
    // means the program's own folder.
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
    firebird::Query& qryUpdate;
    firebird::Query& qryTemp;
    firebird::DatabaseSession& dbVuraDezter;
    QLabel* lblTable;
    QPushButton* Button1;
    QLabel* Label1;
    QComboBox* cboTaxCode;
    QCheckBox* chkXJ;
    // "Undo…": takes a journaled change back.
    QPushButton* btnUndo;

    QString IniFileName;
    QString AppPath;
    const double& RoundValue;

    // Plain operations.
    bool validate() { return flow_.validate(); }
    static bool IsStrANumber(const std::string& text);
    static long double RoundUp(long double value, std::uint16_t digits);
    static long double RoundN(long double value, std::int32_t digits);
    static long double RoundToValue(const std::string& mode, pricing::Currency value, pricing::Currency step);

    // True from a confirmed "Execute" until its pass has ended.
    bool passRunning() const { return flow_.passRunning(); }
    // QWidget's own, not hidden by the view's setEnabled(Control, bool).
    using QWidget::setEnabled;

public slots:
    void btnCloseClick() { flow_.btnCloseClick(); }
    void btnExecuteClick() { flow_.btnExecuteClick(); }
    void btnBrowseClick() { flow_.btnBrowseClick(); }
    void Button1Click() { flow_.Button1Click(); }
    void btnUndoClick() { flow_.btnUndoClick(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createComponents();
    QWidget* control(window::Control control) const;
    QLineEdit* entry(window::Entry entry) const;

    // The screen, for the flow.
    std::string entryText(window::Entry entry) const override;
    void setEntryText(window::Entry entry, const std::string& text) override;
    int taxCodeIndex() const override;
    void setTaxCodeIndex(int index) override;
    bool xjSeries() const override;
    void setXjSeries(bool checked) override;
    void information(const std::string& text) override;
    window::Answer confirm(const std::string& caption, const std::string& text, window::Answer defaultButton) override;
    window::Answer question(const std::string& text) override;
    void failure(const std::string& text) override;
    std::optional<std::string> chooseFolder(const std::string& instruction) override;
    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override;
    void setProgressMaximum(int maximum) override;
    void setProgress(int position) override;
    void setTableLabel(const std::string& text) override;
    void setEnabled(window::Control control, bool enabled) override;
    void parkKeyboard(bool parked) override;
    void handlePendingEvents() override;
    void closeWindow() override;

    std::unique_ptr<app::Dialogs> ownDialogs_;
    app::Dialogs* dialogs_;
    // The control that had the focus when the keyboard was parked, to have it back.
    QWidget* focusBeforePark_ = nullptr;
    bool closing_ = false;
};
