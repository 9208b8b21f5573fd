#include "app/Update_TaxRate_SPrice.h"

#include "settings/DatabaseLocation.h"
#include "app/ProgramTitle.h"
#include "settings/Validation.h"
#include "app/RepeatQuestion.h"
#include "app/PassOutcomeText.h"
#include "app/WindowPassObserver.h"
#include "pricing/NumberText.h"
#include "pricing/TextOps.h"
#include "firebird/DatabaseAddress.h"
#include "journal/JournalFolder.h"
#include "journal/JournaledPass.h"
#include "journal/RepeatGuard.h"
#include "update/UpdatePass.h"
#include "pricing/DecimalRounding.h"
#include "pricing/RoundToValue.h"
#include "platform/NativePath.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <exception>

namespace {

// The layout was drawn at 96 dots per inch: 8 points are 11 pixels, 10 are 13.
QFont layoutFont(int pixelSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    return font;
}

// A path as the platform layer takes it: the file system's own bytes on
// POSIX; UTF-8 on Windows, where encodeName would give the ANSI code page's.
std::string pathBytes(const QString& path)
{
#ifdef Q_OS_WIN
    return path.toUtf8().toStdString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

template <typename T> T* place(T* widget, int left, int top, int width = -1, int height = -1)
{
    if (width < 0) {
        widget->adjustSize();
        widget->move(left, top);
    } else {
        widget->setGeometry(left, top, width, height);
    }
    return widget;
}

// Qt builds the percentage text on every step to decide whether to repaint,
// even while that text is hidden; the pass steps once per row.
class ProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    QString text() const override { return isTextVisible() ? QProgressBar::text() : QString(); }
};

const QString nothingChanged = QStringLiteral("No selling price was changed.");

} // namespace

Tfrm_Vorn::Tfrm_Vorn(const QString& settingsFolder, app::Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      qryUpdate(dbVuraDezter), qryTemp(dbVuraDezter)
{
    if (!dialogs) {
        ownDialogs_ = std::make_unique<app::QtDialogs>(
            this, app::programTitle(QCoreApplication::applicationFilePath()));
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    createComponents();
    AppPath = settingsFolder;
    FormCreate();
}

Tfrm_Vorn::~Tfrm_Vorn()
{
    // Results go before the session they belong to.
    qryTemp.close();
    qryUpdate.close();
    dbVuraDezter.disconnect();
}

void Tfrm_Vorn::createComponents()
{
    setObjectName("frm_Vorn");
    setWindowTitle("Update Selling Price");
    setFixedSize(411, 247);
    setFont(layoutFont(11));

    GroupBox1 = place(new QGroupBox(this), 8, 56, 233, 121);
    chkXJ = place(new QCheckBox("XJ series", GroupBox1), 104, 12, 89, 17);
    Label1 = new QLabel("Tax Code", GroupBox1);
    Label1->setFont(layoutFont(13));
    place(Label1, 16, 35);
    cboTaxCode = new QComboBox(GroupBox1);
    for (int code = 1; code <= 9; ++code) cboTaxCode->addItem(QString::number(code));
    cboTaxCode->setEditable(false);
    place(cboTaxCode, 104, 33, 86, cboTaxCode->sizeHint().height());
    Label4 = new QLabel("Old Rate %", GroupBox1);
    Label4->setFont(layoutFont(13));
    place(Label4, 16, 62);
    edOldRate = place(new QLineEdit(GroupBox1), 105, 61, 86, 24);
    edOldRate->setFont(layoutFont(13));
    Label5 = new QLabel("New Rate %", GroupBox1);
    Label5->setFont(layoutFont(13));
    place(Label5, 16, 90);
    edNewRate = place(new QLineEdit(GroupBox1), 105, 89, 86, 24);
    edNewRate->setFont(layoutFont(13));

    Label2 = new QLabel("Back office DB path", this);
    Label2->setFont(layoutFont(13));
    place(Label2, 8, 8);
    edDBPath = place(new QLineEdit(this), 8, 24, 361, 24);
    edDBPath->setFont(layoutFont(13));
    btnBrowse = place(new QPushButton("...", this), 370, 24, 25, 25);
    btnExecute = place(new QPushButton("Execute", this), 261, 100, 91, 36);
    btnClose = place(new QPushButton("Close", this), 261, 141, 91, 33);
    ProgressBar1 = place(new ProgressBar(this), 8, 181, 233, 17);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFocusPolicy(Qt::NoFocus);
    lblTable = new QLabel("MAS_DEPARTMENT", this);
    QPalette navy = lblTable->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    lblTable->setPalette(navy);
    place(lblTable, 9, 199);
    Button1 = place(new QPushButton("Save Setting", this), 153, 202, 87, 32);

    // No default or cancel button: Enter presses only the focused button
    // (outside a dialog Qt does that only for auto-default buttons).
    for (QPushButton* b : {btnBrowse, btnExecute, btnClose, Button1}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    // Keyboard order follows the original tab orders, not the visual order.
    QWidget* order[] = {edOldRate, edNewRate, cboTaxCode, chkXJ, btnExecute,
                        btnClose,  edDBPath,  btnBrowse,  Button1};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : order) w->setFocusPolicy(Qt::StrongFocus);
    edOldRate->setFocus(Qt::OtherFocusReason);

    connect(btnClose, &QPushButton::clicked, this, &Tfrm_Vorn::btnCloseClick);
    connect(btnExecute, &QPushButton::clicked, this, &Tfrm_Vorn::btnExecuteClick);
    connect(btnBrowse, &QPushButton::clicked, this, &Tfrm_Vorn::btnBrowseClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Vorn::Button1Click);

    // Centred on the screen when first shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void Tfrm_Vorn::FormCreate()
{
    if (AppPath.isEmpty()) AppPath = QCoreApplication::applicationDirPath();
    AppPath = QDir::toNativeSeparators(QDir(AppPath).absolutePath());
    if (!AppPath.endsWith(QDir::separator())) AppPath += QDir::separator();
    IniFileName = AppPath + "Update.ini";
    lblTable->setText(QString());
    RoundValue = 0.05;
    readDecimalSeparator();

    guarded([&] {
        const settings::Settings settings(pathBytes(IniFileName));
        const settings::Entries e = settings.read();
        dbPathEntry_ = app::EntryText(e.dbPath);
        oldRateEntry_ = app::EntryText(e.oldRate);
        newRateEntry_ = app::EntryText(e.newRate);
        edDBPath->setText(dbPathEntry_.shown());
        edOldRate->setText(oldRateEntry_.shown());
        edNewRate->setText(newRateEntry_.shown());
        // Outside 0..8 nothing is selected and the list shows no text.
        cboTaxCode->setCurrentIndex(e.taxCodeIndex >= 0 && e.taxCodeIndex < cboTaxCode->count()
                                        ? e.taxCodeIndex
                                        : -1);
        chkXJ->setChecked(e.xjSeries);
    });
}

settings::Entries Tfrm_Vorn::entriesFromControls() const
{
    settings::Entries e;
    e.dbPath = dbPathEntry_.bytesFor(edDBPath->text());
    e.oldRate = oldRateEntry_.bytesFor(edOldRate->text());
    e.newRate = newRateEntry_.bytesFor(edNewRate->text());
    e.taxCodeIndex = cboTaxCode->currentIndex();
    e.xjSeries = chkXJ->isChecked();
    return e;
}

void Tfrm_Vorn::writeSettings()
{
    settings::Settings settings(pathBytes(IniFileName));
    settings.write(entriesFromControls());
}

template <typename Body> void Tfrm_Vorn::guarded(Body&& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        dialogs_->failure(app::failureText(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        dialogs_->failure(app::failureText("Unexpected failure"));
    }
}

void Tfrm_Vorn::Button1Click()
{
    guarded([&] {
        writeSettings();
        dialogs_->information("Setting Saved");
    });
}

void Tfrm_Vorn::btnBrowseClick()
{
    guarded([&] {
        if (auto folder = dialogs_->chooseFolder("Choose a directory")) {
            // A chosen folder is stored as the file system names it.
            dbPathEntry_ = app::EntryText(pathBytes(*folder));
            edDBPath->setText(dbPathEntry_.shown());
        }
    });
}

void Tfrm_Vorn::btnCloseClick()
{
    if (passRunning_) {
        stopPassThenClose();
        return;
    }
    guarded([&] {
        qryTemp.close();
        qryUpdate.close();
        dbVuraDezter.disconnect();
    });
    close();
}

void Tfrm_Vorn::stopPassThenClose()
{
    // The pass notices after its current row, rolls back, and the Execute
    // handler closes the window once it has unwound.
    stopRequested_ = true;
    closeAfterPass_ = true;
}

void Tfrm_Vorn::closeEvent(QCloseEvent* event)
{
    if (passRunning_) {
        event->ignore();
        stopPassThenClose();
        return;
    }
    QWidget::closeEvent(event);
}

void Tfrm_Vorn::btnExecuteClick()
{
    // Clicked again while its own pass runs (the window keeps handling input): ignored.
    if (passRunning_) return;
    guarded([&] { executeUpdate(); });
    if (closeAfterPass_) {
        closeAfterPass_ = false;
        btnCloseClick();
    }
}

void Tfrm_Vorn::executeUpdate()
{
    if (dialogs_->confirm("Confirm", "Are you sure you want to proceed the update ?") == app::Dialogs::Answer::No)
        return;
    if (!validate()) return;
    writeSettings();

    // The folder exactly as typed: only validation looks at it trimmed.
    const std::string database = settings::databaseFileIn(dbPathEntry_.bytesFor(edDBPath->text()));
    settings::DatabaseLogin login;
    try {
        qryTemp.close();
        qryUpdate.close();
        dbVuraDezter.disconnect();
        login = settings::Settings(pathBytes(IniFileName)).readLogin();
        dbVuraDezter.connect({login.userName, login.password, database});
    } catch (const firebird::LoginRefused& e) {
        dialogs_->information("Database connection failed, with message : " + QString::fromLocal8Bit(e.what()) +
                              "\nThe login is DB_USER and DB_PASSWORD in Update.ini beside the program.");
        return;
    } catch (const std::exception& e) {
        dialogs_->information("Database connection failed, with message : " + QString::fromLocal8Bit(e.what()));
        return;
    }
    runPass(database, login.userName);
}

journal::JournalInfo Tfrm_Vorn::journalHeader(const std::string& database, const std::string& userName)
{
    journal::JournalInfo header;
    header.database = std::filesystem::absolute(database).string();
    journal::identifyDatabase(header, dbVuraDezter, database);
    header.user = userName;
    header.program = "window";
    header.taxCode = cboTaxCode->currentText().toStdString();
    header.xjSeries = chkXJ->isChecked();
    // The same conversions, with the same failures, as the pass itself.
    header.oldRate = pricing::textToInt(pricing::trim(oldRateEntry_.bytesFor(edOldRate->text())));
    header.newRate = pricing::textToInt(pricing::trim(newRateEntry_.bytesFor(edNewRate->text())));
    return header;
}

// The change was made before (or the database shows it on some prices
// only): true when the operator wants it made again.
bool Tfrm_Vorn::repeatConfirmed(const journal::GuardFinding& found)
{
    const std::string text = found.verdict == journal::GuardFinding::Verdict::Mixed ? app::mixedQuestion(found)
                                                                                     : app::repeatQuestion(found.journal);
    return dialogs_->question(QString::fromStdString(text)) == app::Dialogs::Answer::Yes;
}

std::filesystem::path Tfrm_Vorn::journalFolder() const
{
    return platform::pathFromBytes(pathBytes(AppPath)) / "journal";
}

void Tfrm_Vorn::runPass(const std::string& database, const std::string& userName)
{
    update::PassSettings settings;
    settings.oldRateText = oldRateEntry_.bytesFor(edOldRate->text());
    settings.newRateText = newRateEntry_.bytesFor(edNewRate->text());
    settings.xjSeries = chkXJ->isChecked();
    settings.roundValue = RoundValue;
    settings.decimalSeparator = decimalSeparator_;

    WindowPassObserver observer(*this);
    update::PassReport report;
    try {
        const journal::JournalInfo header = journalHeader(database, userName);
        const journal::GuardedStart start = journal::startChange(
            journalFolder(), dbVuraDezter, header, [&](const journal::GuardFinding& found) { return repeatConfirmed(found); });
        if (!start.journal) {
            if (start.finding.verdict == journal::GuardFinding::Verdict::Running)
                dialogs_->information(QString::fromStdString(app::runningMessage(start.finding.running)));
            dbVuraDezter.disconnect();
            return;
        }
        for (const std::string& note : start.finding.notes)
            dialogs_->information(QString::fromStdString(app::applyingMessage(note)));
        passRunning_ = true;
        stopRequested_ = false;
        report = journal::runJournaledPass(dbVuraDezter, qryTemp, settings, observer, *start.journal);
    } catch (const update::UpdateStatementError& e) {
        passRunning_ = false;
        dbVuraDezter.disconnect();
        dialogs_->information("Selling Price update failed, with message : " + QString::fromLocal8Bit(e.what()) +
                              "\n" + nothingChanged);
        return;
    } catch (const std::exception& e) {
        passRunning_ = false;
        dbVuraDezter.disconnect();
        dialogs_->failure(app::failureText(QString::fromLocal8Bit(e.what())) + "\n" + nothingChanged);
        return;
    }
    passRunning_ = false;
    if (report.outcome == update::PassOutcome::Stopped) {
        dbVuraDezter.disconnect();
        return;
    }
    dialogs_->information(QString::fromStdString(app::passOutcomeText(report)));
    resetAfterPass();
}

void Tfrm_Vorn::resetAfterPass()
{
    ProgressBar1->setValue(0);
    lblTable->setText(QString());
    qryTemp.close();
    qryUpdate.close();
    dbVuraDezter.disconnect();
}

bool Tfrm_Vorn::validate()
{
    const settings::RateEntries entries{dbPathEntry_.bytesFor(edDBPath->text()),
                                   oldRateEntry_.bytesFor(edOldRate->text()),
                                   newRateEntry_.bytesFor(edNewRate->text())};
    return settings::validateEntries(entries, [&](const std::string& message) {
        dialogs_->information(QString::fromLocal8Bit(message));
    });
}

bool Tfrm_Vorn::IsStrANumber(const std::string& text) { return settings::IsStrANumber(text); }

long double Tfrm_Vorn::RoundUp(long double value, std::uint16_t digits) { return pricing::RoundUp(value, digits); }

long double Tfrm_Vorn::RoundN(long double value, std::int32_t digits) { return pricing::RoundN(value, digits); }

long double Tfrm_Vorn::RoundToValue(const std::string& mode, pricing::Currency value, pricing::Currency step)
{
    return pricing::RoundToValue(mode, value, step);
}

void Tfrm_Vorn::readDecimalSeparator()
{
    const QString point = QLocale::system().decimalPoint();
    const QByteArray bytes = point.toLocal8Bit();
    decimalSeparator_ = bytes.size() == 1 ? bytes[0] : '.';
}

void Tfrm_Vorn::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) readDecimalSeparator();
    QWidget::changeEvent(event);
}
