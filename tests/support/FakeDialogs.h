#pragma once

#include "core/Dialogs.h"

#include <deque>
#include <vector>

// Scripted dialogs: every dialog a test does not expect is a test failure.
class FakeDialogs final : public Dialogs {
public:
    enum class Kind { Prompt, Modeless, NoRights, Message, Question, SaveFile, OpenFile, Text };

    struct Seen {
        Kind kind;
        PromptRequest promptRequest; // prompts
        MessageIcon icon{};          // message boxes
        QString text;                // prompt text or message text
        FileRequest file;            // file dialogs
    };

    // The next dialog must be of this kind (and hold the text, when given); it is answered with
    // the given button (1 or 2; modeless prompts get the answer at once).
    FakeDialogs& expect(Kind kind, uint8_t answer = 1, const QString& textContains = QString());
    FakeDialogs& expectPrompt(uint8_t answer, const QString& textContains = QString()) {
        return expect(Kind::Prompt, answer, textContains);
    }
    FakeDialogs& expectMessage(const QString& textContains = QString()) {
        return expect(Kind::Message, 1, textContains);
    }
    // A Yes/No question answered Yes (true) or No.
    FakeDialogs& expectQuestion(bool yes, const QString& textContains = QString()) {
        return expect(Kind::Question, yes ? 1 : 2, textContains);
    }
    // A file dialog answered with the given path (empty: cancelled).
    FakeDialogs& expectFile(Kind kind, const QString& path) {
        expect(kind, 1);
        expected_.back().path = path;
        return *this;
    }
    // A text asked for, answered with the given text (nothing: cancelled).
    FakeDialogs& expectText(const std::optional<QString>& answer,
                            const QString& textContains = QString()) {
        expect(Kind::Text, answer ? 1 : 2, textContains);
        expected_.back().path = answer.value_or(QString());
        return *this;
    }
    // Accept and answer every dialog with button 1 instead of failing.
    bool lenient = false;
    // Modeless prompts with this title (a status window refreshed again and again) are recorded
    // and stay shown, outside the expectations.
    QString passModelessTitle;

    bool allAnswered() const { return expected_.empty(); }

    // A modeless prompt expected with answer 0 stays on screen until the test answers it here.
    void answerModeless(uint8_t answer) {
        modelessShown_ = false;
        modelessAnswer_ = answer;
    }
    bool PromptShown() const override { return modelessShown_; }
    uint8_t ModelessAnswer() const override { return modelessAnswer_; }
    void DismissPrompt() override { modelessShown_ = false; }
    // The first button of the modeless prompt shown last was pressed (the counting window's
    // "STOP"), as answerModeless(1) presses it.
    bool StopRequested() const override { return modelessAnswer_ == 1; }
    std::vector<Seen> seen;

    uint8_t Prompt(const PromptRequest& promptRequest) override;
    void PromptModeless(const PromptRequest& promptRequest) override;
    void NoRights() override;
    void MessageBox(MessageIcon icon, const QString& text, const QString& title) override;
    bool AskYesNo(const QString& title, const QString& text) override;
    QString SaveFileName(const FileRequest& request) override;
    QString OpenFileName(const FileRequest& request) override;
    std::optional<QString> AskText(const QString& title, const QString& caption,
                                   const QString& proposed) override;

private:
    struct Expectation {
        Kind kind;
        uint8_t answer;
        QString contains;
        QString path;
    };
    uint8_t take(Kind kind, const QString& text, QString* path = nullptr);

    std::deque<Expectation> expected_;
    bool modelessShown_ = false;
    uint8_t modelessAnswer_ = 0;
};

// Status-line messages, in order.
class RecordingStatusLine final : public StatusLine {
public:
    void ShowStatusMessage(const QString& text, int seconds) override {
        messages.push_back(text);
        lastSeconds = seconds;
    }
    std::vector<QString> messages;
    int lastSeconds = 0;
};
