// The real boxes, answered the way an operator would: the confirmation must
// tell Escape (No) from closing it through its title bar (goes on like Yes).
#include "app/Dialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Answer = app::Dialogs::Answer;

// Runs `act` on the box once it is up.
Answer confirmWhile(const std::function<void(QWidget*)>& act)
{
    app::QtDialogs dialogs(nullptr, "Title");
    QTimer::singleShot(0, [act] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        act(box);
    });
    return dialogs.confirm("Confirm", "Are you sure you want to proceed the update ?", Answer::Yes);
}

void pressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST(ConfirmationBox, AnswersByHowItWasClosed)
{
    EXPECT_EQ(confirmWhile([](QWidget* box) { box->close(); }), Answer::Closed);
    EXPECT_EQ(confirmWhile([](QWidget* box) { pressKey(box, Qt::Key_Escape); }), Answer::No);
    EXPECT_EQ(confirmWhile([](QWidget* box) {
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
    EXPECT_EQ(questionWhile([](QWidget* box) { box->close(); }), Answer::No);
    EXPECT_EQ(questionWhile([](QWidget* box) {
                  static_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click();
              }),
              Answer::Yes);
}

} // namespace
