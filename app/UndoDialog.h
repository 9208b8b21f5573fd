#pragma once
// The undo dialog: the database's journals, newest first, a row each; "Undo"
// is enabled while an entry that can be undone is selected, "Close" leaves.
#include <QDialog>

#include <cstddef>
#include <optional>
#include <vector>

#include "journal/Undo.h"

class QPushButton;
class QTreeWidget;

namespace app {

class UndoDialog : public QDialog {
public:
    UndoDialog(const std::vector<journal::UndoEntry>& journals, const QString& title, QWidget* owner);

    // Shown modal: the entry chosen with "Undo", or nullopt when closed.
    std::optional<std::size_t> choose();

    QTreeWidget* list() const { return list_; }
    QPushButton* undoButton() const { return undo_; }

private:
    void selectionChanged();

    const std::vector<journal::UndoEntry>& journals_;
    QTreeWidget* list_;
    QPushButton* undo_;
};

} // namespace app
