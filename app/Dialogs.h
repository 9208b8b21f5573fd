#pragma once
// Everything the program says to the operator goes through this one seam, so
// tests can answer the boxes and read what was shown. QtDialogs is the real one.
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "journal/Undo.h"

class QWidget;

namespace app {

class Dialogs {
public:
    enum class Answer { Yes, No, Closed };

    virtual ~Dialogs() = default;
    // Text and "OK", no icon.
    virtual void information(const QString& text) = 0;
    // Question with Yes and No, defaultButton (Yes or No) the default;
    // Escape answers No.
    virtual Answer confirm(const QString& caption, const QString& text, Answer defaultButton) = 0;
    // A question whose safe answer is No: captioned with the program title,
    // No is the default and Escape answers it; closing the box answers No too.
    virtual Answer question(const QString& text) = 0;
    // A failure that ended a handler; stop icon. The text is shown as given.
    virtual void failure(const QString& text) = 0;
    // The folder browser; nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const QString& instruction) = 0;
    // The undo dialog (UndoDialog.h): the entry chosen with "Undo", or nullopt.
    virtual std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) = 0;
};

class QtDialogs : public Dialogs {
public:
    QtDialogs(QWidget* owner, QString title) : owner_(owner), title_(std::move(title)) {}

    void information(const QString& text) override;
    Answer confirm(const QString& caption, const QString& text, Answer defaultButton) override;
    Answer question(const QString& text) override;
    void failure(const QString& text) override;
    std::optional<QString> chooseFolder(const QString& instruction) override;
    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override;

private:
    QWidget* owner_;
    QString title_;
};

} // namespace app
