// The real boxes, answered the way an operator would: the confirmation must
// tell Escape (No) from closing it through its title bar (goes on like Yes).
#include "app/Dialogs.h"
#include "app/UndoDialog.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using Answer = app::Dialogs::Answer;

// Runs `act` on the box once it is up.
Answer confirmWhile(const std::function<void(QWidget*)>& act)
{
    app::QtDialogs dialogs(nullptr, "Title");
    // Queued before confirm() is called, because that call blocks: the zero timer fires inside the
    // box's own event loop, when the box is the active modal widget.
    QTimer::singleShot(0, [act] {
        QWidget* box = QApplication::activeModalWidget();
        // A failed assertion leaves only this callback, not confirmWhile, so act never gets a null
        // box.
        ASSERT_NE(box, nullptr);
        act(box);
    });
    return dialogs.confirm("Confirm", "Are you sure you want to proceed the update ?", Answer::Yes);
}

void pressKey(QWidget* target, int key)
{
    // Sent to the box itself, not to the button with the focus, so the dialog's own key handling
    // decides. sendEvent returns after the key has been handled.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(ConfirmationBox, AnswersByHowItWasClosed)
{
    EXPECT_EQ(confirmWhile([](QWidget* box) { box->close(); }), Answer::Closed);
    EXPECT_EQ(confirmWhile([](QWidget* box) { pressKey(box, Qt::Key_Escape); }), Answer::No);
    EXPECT_EQ(confirmWhile([](QWidget* box) {
                  // The cast holds only while the confirmation is a QMessageBox with standard
                  // buttons; button() gives null for one the box does not have.
                  static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
              }),
              Answer::Yes);
    EXPECT_EQ(confirmWhile([](QWidget* box) {
                  static_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
              }),
              Answer::No);
}

// The repeat question: No unless Yes is pressed; Enter and Escape answer No.
TEST(QuestionBox, AnswersNoUnlessYesIsPressed)
{
    auto questionWhile = [](const std::function<void(QWidget*)>& act) {
        app::QtDialogs dialogs(nullptr, "Title");
        QTimer::singleShot(0, [act] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            act(box);
        });
        return dialogs.question("Change them again?");
    };
    EXPECT_EQ(questionWhile([](QWidget* box) { pressKey(box, Qt::Key_Return); }), Answer::No);
    EXPECT_EQ(questionWhile([](QWidget* box) { pressKey(box, Qt::Key_Escape); }), Answer::No);
    // Unlike the confirmation, this box does not tell closing from declining: both are No.
    EXPECT_EQ(questionWhile([](QWidget* box) { box->close(); }), Answer::No);
    EXPECT_EQ(questionWhile([](QWidget* box) {
                  static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
              }),
              Answer::Yes);
}

// Where the confirmation warns, No is its default: Enter answers it.
TEST(ConfirmationBox, EnterAnswersItsDefaultButton)
{
    // Both defaults are tried, so a box that ignored the argument and always preferred one button
    // would fail one of the two rounds.
    for (const Answer defaultButton : {Answer::Yes, Answer::No}) {
        app::QtDialogs dialogs(nullptr, "Title");
        QTimer::singleShot(0, [] { pressKey(QApplication::activeModalWidget(), Qt::Key_Return); });
        EXPECT_EQ(dialogs.confirm("Confirm", "Are you sure you want to proceed the update ?", defaultButton),
                  defaultButton);
    }
}

// The undo dialog lists every journal; "Undo" takes only an applied one.
TEST(UndoDialog, UndoIsEnabledOnlyForAnEntryThatCanBeUndone)
{
    std::vector<journal::UndoEntry> journals(3);
    // Only this entry ends in true, and only its row may enable the button. Rows are expected in
    // the order of this vector.
    journals[0] = {"revert-1.csv", "14.12.2026 21:05", "revert of pass-1.csv", "2", "applied", "window", "pc1", true};
    journals[1] = {"pass-1.csv", "14.12.2026 21:03", "6% -> 7%, tax code 1", "2", "reverted", "window", "pc1", false};
    journals[2] = {"pass-0.csv", "13.12.2026 20:00", "6% -> 7%, tax code 1", "0", "rolled back",
                   "update-selling-price apply", "hq", false};
    // One way of leaving the dialog and what choose() must then return: the index of the journal
    // to undo, or nullopt when none was chosen.
    struct Case {
        std::function<void(app::UndoDialog&)> act;
        std::optional<std::size_t> chosen;
    };
    const Case cases[] = {
        {[](app::UndoDialog& d) {
             EXPECT_FALSE(d.undoButton()->isEnabled()) << "nothing selected";
             d.list()->setCurrentItem(d.list()->topLevelItem(1));
             EXPECT_FALSE(d.undoButton()->isEnabled()) << "reverted";
             d.list()->setCurrentItem(d.list()->topLevelItem(2));
             EXPECT_FALSE(d.undoButton()->isEnabled()) << "rolled back";
             // Selected last, after two rows that keep the button disabled, so this also shows
             // that it is enabled again when the selection moves.
             d.list()->setCurrentItem(d.list()->topLevelItem(0));
             // Stops here on failure, because a click on a disabled button does nothing and would
             // not close the dialog.
             ASSERT_TRUE(d.undoButton()->isEnabled());
             d.undoButton()->click();
         },
         0},
        {[](app::UndoDialog& d) {
             d.list()->setCurrentItem(d.list()->topLevelItem(0));
             // The selected row could be undone, yet the result must be nullopt: selecting alone
             // chooses nothing.
             d.reject();  // Close, Escape or the title bar
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that no selection carries over from the one before.
        app::UndoDialog dialog(journals, "Title", nullptr);
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 3);
        const QTreeWidgetItem* row = dialog.list()->topLevelItem(2);
        // The columns start at the entry's second field, as the file name is not in the first
        // column: column 0 is the time, column 3 the state, column 5 the last text.
        EXPECT_EQ(row->text(0), "13.12.2026 20:00");
        EXPECT_EQ(row->text(3), "rolled back");
        EXPECT_EQ(row->text(4), "update-selling-price apply");
        EXPECT_EQ(row->text(5), "hq");
        // Capturing by reference works because the callback runs while choose() blocks, when both
        // the case and the dialog still exist.
        QTimer::singleShot(0, [&] { c.act(dialog); });
        EXPECT_EQ(dialog.choose(), c.chosen);
    }
}

} // namespace
