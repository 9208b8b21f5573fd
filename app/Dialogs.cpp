#include "app/Dialogs.h"

#include "app/UndoDialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

namespace app {
namespace {

// Qt answers a box closed through its title bar with the escape button; the
// confirmation needs to tell that apart from Escape (No).
class ConfirmationBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closedByTitleBar() const { return closedByTitleBar_; }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!clickedButton()) closedByTitleBar_ = true;
        QMessageBox::closeEvent(event);
    }

private:
    bool closedByTitleBar_ = false;
};

} // namespace

void QtDialogs::information(const QString& text)
{
    // Centred on the screen rather than on the window, owned by nobody.
    QMessageBox box(QMessageBox::NoIcon, title_, text, QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

Dialogs::Answer QtDialogs::confirm(const QString& caption, const QString& text, Answer defaultButton)
{
    ConfirmationBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(defaultButton == Answer::No ? QMessageBox::No : QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    if (box.closedByTitleBar()) return Answer::Closed;
    auto* clicked = box.clickedButton();
    if (clicked == box.button(QMessageBox::No)) return Answer::No;
    if (clicked == box.button(QMessageBox::Yes)) return Answer::Yes;
    return Answer::Closed;
}

Dialogs::Answer QtDialogs::question(const QString& text)
{
    QMessageBox box(QMessageBox::Question, title_, text, QMessageBox::Yes | QMessageBox::No, owner_);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    return box.clickedButton() == box.button(QMessageBox::Yes) ? Answer::Yes : Answer::No;
}

void QtDialogs::failure(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, owner_);
    box.exec();
}

std::optional<QString> QtDialogs::chooseFolder(const QString& instruction)
{
    // Start at the desktop (the home folder where there is none); nothing is preselected.
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (start.isEmpty() || !QDir(start).exists()) start = QDir::homePath();
    QString folder = QFileDialog::getExistingDirectory(owner_, instruction, start,
                                                       QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    folder = QDir::toNativeSeparators(QDir::cleanPath(folder));
    return folder;
}

std::optional<std::size_t> QtDialogs::chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals)
{
    UndoDialog dialog(journals, title_, owner_);
    return dialog.choose();
}

} // namespace app
