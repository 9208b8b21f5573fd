#include "app/Update_TaxRate_SPrice.h"

#include "pricing/DecimalRounding.h"
#include "pricing/RoundToValue.h"
#include "settings/SettingsFolder.h"
#include "settings/Validation.h"
#include "window/ProgramTitle.h"
#include "window/ResultText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

// The layout was drawn at 96 dots per inch: 8 points are 11 pixels, 10 are 13.
QFont layoutFont(int pixelSize)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    // Pixels keep the text in step with the fixed geometry on any screen density: 8 points are 8 *
    // 96 / 72 = 10.67, so 11, and 10 points are 13.33, so 13.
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

QString pathText(const std::string& bytes)
{
#ifdef Q_OS_WIN
    return QString::fromStdString(bytes);
#else
    return QFile::decodeName(QByteArray::fromStdString(bytes));
#endif
}

// The program's folder (or the one given), ending in a separator.
QString folderOfSettings(const QString& given)
{
    QString folder = given.isEmpty() ? QCoreApplication::applicationDirPath() : given;
    folder = QDir::toNativeSeparators(QDir(folder).absolutePath());
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    return folder;
}

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

window::Answer answer(app::Dialogs::Answer a)
{
    switch (a) {
    case app::Dialogs::Answer::Yes: return window::Answer::Yes;
    case app::Dialogs::Answer::No: return window::Answer::No;
    case app::Dialogs::Answer::Closed: break;
    }
    return window::Answer::Closed;
}

// A negative width sizes the widget to its content and ignores the height. Such a widget needs its
// text and font before this call, because adjustSize measures them once and nothing here measures
// again.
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

} // namespace

Tfrm_Vorn::Tfrm_Vorn(const QString& settingsFolder, app::Dialogs* dialogs, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      flow_(*this, settings::windowSettingsFolder(pathBytes(folderOfSettings(settingsFolder)))),
      qryUpdate(flow_.qryUpdate), qryTemp(flow_.qryTemp),
      dbVuraDezter(flow_.dbVuraDezter), RoundValue(flow_.RoundValue)
{
    if (!dialogs) {
        ownDialogs_ = std::make_unique<app::QtDialogs>(
            this, text(window::programTitle(QCoreApplication::applicationFilePath().toStdString())));
        dialogs = ownDialogs_.get();
    }
    dialogs_ = dialogs;
    createComponents();
    AppPath = folderOfSettings(settingsFolder);
    IniFileName = pathText(flow_.iniFileName());
    flow_.formCreate();
}

Tfrm_Vorn::~Tfrm_Vorn() = default;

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
    btnUndo = place(new QPushButton(text(window::kUndoCaption), this), 261, 202, 91, 32);

    // No default or cancel button: Enter presses only the focused button
    // (outside a dialog Qt does that only for auto-default buttons).
    for (QPushButton* b : {btnBrowse, btnExecute, btnClose, Button1, btnUndo}) {
        b->setAutoDefault(true);
        b->setDefault(false);
    }

    // Keyboard order follows the original tab orders, not the visual order.
    QWidget* order[] = {edOldRate, edNewRate, cboTaxCode, chkXJ,   btnExecute,
                        btnClose,  edDBPath,  btnBrowse,  Button1, btnUndo};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
    for (QWidget* w : order) w->setFocusPolicy(Qt::StrongFocus);
    edOldRate->setFocus(Qt::OtherFocusReason);

    connect(btnClose, &QPushButton::clicked, this, &Tfrm_Vorn::btnCloseClick);
    connect(btnExecute, &QPushButton::clicked, this, &Tfrm_Vorn::btnExecuteClick);
    connect(btnBrowse, &QPushButton::clicked, this, &Tfrm_Vorn::btnBrowseClick);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Vorn::Button1Click);
    connect(btnUndo, &QPushButton::clicked, this, &Tfrm_Vorn::btnUndoClick);

    // Centred on the screen when first shown.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void Tfrm_Vorn::closeEvent(QCloseEvent* event)
{
    // During a pass the flow stops it and closes the window once it has rolled back.
    if (!closing_ && !flow_.closeRequested()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

QWidget* Tfrm_Vorn::control(window::Control c) const
{
    using window::Control;
    switch (c) {
    case Control::DbPath: return edDBPath;
    case Control::Browse: return btnBrowse;
    case Control::OldRate: return edOldRate;
    case Control::NewRate: return edNewRate;
    case Control::TaxCode: return cboTaxCode;
    case Control::XjSeries: return chkXJ;
    case Control::Execute: return btnExecute;
    case Control::SaveSetting: return Button1;
    case Control::Undo: return btnUndo;
    case Control::Close: break;
    }
    return btnClose;
}

QLineEdit* Tfrm_Vorn::entry(window::Entry e) const
{
    switch (e) {
    case window::Entry::DbPath: return edDBPath;
    case window::Entry::OldRate: return edOldRate;
    case window::Entry::NewRate: break;
    }
    return edNewRate;
}

std::string Tfrm_Vorn::entryText(window::Entry e) const { return entry(e)->text().toStdString(); }
void Tfrm_Vorn::setEntryText(window::Entry e, const std::string& t) { entry(e)->setText(text(t)); }
int Tfrm_Vorn::taxCodeIndex() const { return cboTaxCode->currentIndex(); }
void Tfrm_Vorn::setTaxCodeIndex(int index) { cboTaxCode->setCurrentIndex(index); }
bool Tfrm_Vorn::xjSeries() const { return chkXJ->isChecked(); }
void Tfrm_Vorn::setXjSeries(bool checked) { chkXJ->setChecked(checked); }

void Tfrm_Vorn::information(const std::string& t) { dialogs_->information(text(t)); }
window::Answer Tfrm_Vorn::confirm(const std::string& caption, const std::string& t, window::Answer defaultButton)
{
    return answer(dialogs_->confirm(text(caption), text(t),
                                    defaultButton == window::Answer::No ? app::Dialogs::Answer::No
                                                                        : app::Dialogs::Answer::Yes));
}
window::Answer Tfrm_Vorn::question(const std::string& t) { return answer(dialogs_->question(text(t))); }
void Tfrm_Vorn::failure(const std::string& t) { dialogs_->failure(text(t)); }
std::optional<std::string> Tfrm_Vorn::chooseFolder(const std::string& instruction)
{
    if (auto folder = dialogs_->chooseFolder(text(instruction))) return pathBytes(*folder);
    return std::nullopt;
}

std::optional<std::size_t> Tfrm_Vorn::chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals)
{
    return dialogs_->chooseJournalToUndo(journals);
}

void Tfrm_Vorn::setProgressMaximum(int maximum) { ProgressBar1->setMaximum(maximum); }
void Tfrm_Vorn::setProgress(int position) { ProgressBar1->setValue(position); }
void Tfrm_Vorn::setTableLabel(const std::string& t) { lblTable->setText(text(t)); }

void Tfrm_Vorn::setEnabled(window::Control c, bool enabled) { control(c)->setEnabled(enabled); }

void Tfrm_Vorn::parkKeyboard(bool parked)
{
    if (parked) {
        focusBeforePark_ = focusWidget();
        // The window itself takes no key; Tab finds no control to go to.
        btnClose->setFocusPolicy(Qt::NoFocus);
        setFocus(Qt::OtherFocusReason);
        return;
    }
    btnClose->setFocusPolicy(Qt::StrongFocus);
    QWidget* back = focusBeforePark_ && focusBeforePark_ != this && focusBeforePark_->isEnabled() ? focusBeforePark_
                                                                                                 : btnExecute;
    focusBeforePark_ = nullptr;
    back->setFocus(Qt::OtherFocusReason);
}

void Tfrm_Vorn::handlePendingEvents() { QCoreApplication::processEvents(); }

void Tfrm_Vorn::closeWindow()
{
    closing_ = true;
    close();
    closing_ = false;
}

// This and the three functions below only forward, so a change to the number or rounding rules
// belongs in the functions they call.
bool Tfrm_Vorn::IsStrANumber(const std::string& text) { return settings::IsStrANumber(text); }

long double Tfrm_Vorn::RoundUp(long double value, std::uint16_t digits) { return pricing::RoundUp(value, digits); }

long double Tfrm_Vorn::RoundN(long double value, std::int32_t digits) { return pricing::RoundN(value, digits); }

long double Tfrm_Vorn::RoundToValue(const std::string& mode, pricing::Currency value, pricing::Currency step)
{
    return pricing::RoundToValue(mode, value, step);
}
