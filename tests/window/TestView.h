#pragma once
// A screen for the window's flow without any toolkit: it holds what the flow
// shows, answers its boxes as scripted, and records what happened.
#include "window/WindowView.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ShownBox {
    enum Kind { Information, Confirm, Question, Failure, Browse, Undo } kind;
    std::string text;
    friend bool operator==(const ShownBox&, const ShownBox&) = default;
    // The question, "Update Completed", ...: where a test needs no more of a box.
    std::string firstLine() const { return text.substr(0, text.find('\n')); }
};

class TestView : public window::WindowView {
public:
    using Answer = window::Answer;
    using Control = window::Control;
    using Entry = window::Entry;

    std::map<Entry, std::string> entries;
    int taxCode = 0;
    bool xj = false;
    std::vector<ShownBox> shown;
    std::deque<Answer> confirmAnswers;           // empty: Yes
    std::vector<Answer> confirmDefaults;         // each confirmation's default button
    std::deque<Answer> questionAnswers;          // empty: No, the safe answer
    std::deque<std::optional<std::string>> folders;  // empty: cancelled
    // The undo dialog: what it listed each time it opened, and the entry
    // chosen with its "Undo" (empty: closed without one).
    std::vector<std::vector<journal::UndoEntry>> undoLists;
    std::deque<std::optional<std::size_t>> undoChoices;
    std::function<void(const ShownBox&)> onShow;     // runs while the box is "open"
    int progressMaximum = 100;
    int progress = 0;
    std::string tableLabel;
    std::map<Control, bool> enabled;  // absent: enabled
    bool keyboardParked = false;
    // A control was disabled while keys still reached the controls: the
    // focus could have fallen on "Close".
    bool disabledWithKeysFree = false;
    // Each turn of the "event loop": when, with the label as it stood; then onEvents.
    std::vector<std::chrono::steady_clock::time_point> turnsAt;
    std::vector<std::string> labelAtTurn;
    std::function<void()> onEvents;
    bool closed = false;

    bool isEnabled(Control c) const
    {
        auto it = enabled.find(c);
        return it == enabled.end() || it->second;
    }
    // Each box's first line: the question, "Update Completed", ...
    std::vector<std::string> firstLines() const
    {
        std::vector<std::string> out;
        for (const auto& b : shown) out.push_back(b.firstLine());
        return out;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& b : shown) out.push_back(b.text);
        return out;
    }

    std::string entryText(Entry e) const override
    {
        auto it = entries.find(e);
        return it == entries.end() ? std::string() : it->second;
    }
    void setEntryText(Entry e, const std::string& text) override { entries[e] = text; }
    int taxCodeIndex() const override { return taxCode; }
    void setTaxCodeIndex(int index) override { taxCode = index; }
    bool xjSeries() const override { return xj; }
    void setXjSeries(bool checked) override { xj = checked; }

    void information(const std::string& text) override { record({ShownBox::Information, text}); }
    Answer confirm(const std::string&, const std::string& text, Answer defaultButton) override
    {
        confirmDefaults.push_back(defaultButton);
        record({ShownBox::Confirm, text});
        return next(confirmAnswers, Answer::Yes);
    }
    Answer question(const std::string& text) override
    {
        record({ShownBox::Question, text});
        return next(questionAnswers, Answer::No);
    }
    void failure(const std::string& text) override { record({ShownBox::Failure, text}); }
    std::optional<std::string> chooseFolder(const std::string& instruction) override
    {
        record({ShownBox::Browse, instruction});
        return next(folders, std::optional<std::string>());
    }

    std::optional<std::size_t> chooseJournalToUndo(const std::vector<journal::UndoEntry>& journals) override
    {
        undoLists.push_back(journals);
        record({ShownBox::Undo, ""});
        return next(undoChoices, std::optional<std::size_t>());
    }

    void setProgressMaximum(int maximum) override { progressMaximum = maximum; }
    void setProgress(int position) override { progress = position; }
    void setTableLabel(const std::string& text) override { tableLabel = text; }
    void setEnabled(Control c, bool on) override
    {
        if (!on && !keyboardParked) disabledWithKeysFree = true;
        enabled[c] = on;
    }
    void parkKeyboard(bool parked) override { keyboardParked = parked; }
    void handlePendingEvents() override
    {
        turnsAt.push_back(std::chrono::steady_clock::now());
        labelAtTurn.push_back(tableLabel);
        if (onEvents) onEvents();
    }
    void closeWindow() override { closed = true; }

private:
    template <typename T> static T next(std::deque<T>& queue, T otherwise)
    {
        if (queue.empty()) return otherwise;
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }
    void record(const ShownBox& box)
    {
        shown.push_back(box);
        if (onShow) onShow(box);
    }
};
