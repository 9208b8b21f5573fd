#include "app/UndoDialog.h"

#include "window/UndoListText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace app {
namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

UndoDialog::UndoDialog(const std::vector<journal::UndoEntry>& journals, const QString& title, QWidget* owner)
    : QDialog(owner), journals_(journals)
{
    setObjectName("UndoDialog");
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(journals.empty() ? window::kNothingJournaled : window::kUndoListHeading, this));
    list_ = new QTreeWidget(this);
    list_->setObjectName("journals");
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    QStringList captions;
    for (const char* caption : window::kUndoListColumns) captions << caption;
    list_->setHeaderLabels(captions);
    for (const journal::UndoEntry& entry : journals) {
        QStringList cells;
        for (const std::string& cell : window::undoListRow(entry)) cells << text(cell);
        auto* item = new QTreeWidgetItem(list_, cells);
        item->setTextAlignment(int(window::kUndoListPricesColumn), Qt::AlignRight | Qt::AlignVCenter);
    }
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    undo_ = new QPushButton("Undo", this);
    undo_->setEnabled(false);
    auto* close = new QPushButton("Close", this);
    // Enter undoes nothing by itself: no default button.
    for (QPushButton* b : {undo_, close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(undo_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(720, 320);

    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(undo_, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void UndoDialog::selectionChanged()
{
    const int row = list_->currentIndex().row();
    const bool selected = !list_->selectedItems().isEmpty();
    undo_->setEnabled(selected && row >= 0 && std::size_t(row) < journals_.size() && journals_[row].undoable);
}

std::optional<std::size_t> UndoDialog::choose()
{
    if (exec() != QDialog::Accepted) return std::nullopt;
    const int row = list_->currentIndex().row();
    if (row < 0 || std::size_t(row) >= journals_.size() || !journals_[row].undoable) return std::nullopt;
    return std::size_t(row);
}

}  // namespace app
