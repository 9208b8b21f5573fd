#pragma once
// Answers the program's boxes in tests and records what they showed.
#include "app/Dialogs.h"

#include <QStringList>
#include <deque>
#include <functional>

struct ShownBox {
    enum Kind { Information, Confirm, Question, Failure, Browse, Undo } kind;
    QString text;
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
    // The question, "Update Completed", ...: the flow's tests compare whole texts.
    QString firstLine() const { return text.section('\n', 0, 0); }
};

class ScriptedDialogs : public app::Dialogs {
public:
    std::vector<ShownBox> shown;
    std::deque<Answer> confirmAnswers;            // empty: Yes
    std::vector<Answer> confirmDefaults;          // each confirmation's default button
    std::deque<Answer> questionAnswers;           // empty: No, the safe answer
    std::deque<std::optional<QString>> folders;   // empty: cancelled
    std::vector<std::vector<journal::UndoEntry>> undoLists;  // what the undo dialog listed
    std::deque<std::optional<std::size_t>> undoChoices;      // empty: closed
    std::function<void(const ShownBox&)> onShow;  // runs while the box is "open"

    void information(const QString& text) override { record({ShownBox::Information, text}); }
    Answer confirm(const QString&, const QString& text, Answer defaultButton) override
    {
        confirmDefaults.push_back(defaultButton);
        record({ShownBox::Confirm, text});
        if (confirmAnswers.empty()) return Answer::Yes;
        Answer a = confirmAnswers.front();
        confirmAnswers.pop_front();
        return a;
    }
    Answer question(const QString& text) override
    {
        record({ShownBox::Question, text});
        if (questionAnswers.empty()) return Answer::No;
        Answer a = questionAnswers.front();
        questionAnswers.pop_front();
        return a;
    }
    void failure(const QString& text) override { record({ShownBox::Failure, text}); }
    std::optional<QString> chooseFolder(const QString& instruction) override
    {
        record({ShownBox::Browse, instruction});
        std::optional<QString> folder;
        if (!folders.empty()) {
            folder.swap(folders.front());
            folders.pop_front();
        }
        return folder;
    }

    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override
    {
        undoLists.push_back(journals);
        record({ShownBox::Undo, QString()});
        if (undoChoices.empty()) return std::nullopt;
        const auto chosen = undoChoices.front();
        undoChoices.pop_front();
        return chosen;
    }

    QStringList firstLines() const
    {
        QStringList out;
        for (const auto& b : shown) out << b.firstLine();
        return out;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& b : shown) out << b.text;
        return out;
    }

private:
    void record(const ShownBox& box)
    {
        // Stored before the callback runs, so onShow finds the box in shown and can still queue
        // its answer.
        shown.push_back(box);
        if (onShow) onShow(box);
    }
};
