#pragma once

#include "core/Clock.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// The generic prompt: a title, a message of a few lines, one or two buttons.
// Whatever is not set stays in the dialog's design state.
struct PromptRequest {
    QString title; // Label6
    QString text;  // Label1; lines separated by CR LF
    QString button1 = QStringLiteral("?");
    QString button2 = QStringLiteral("?");
    bool button2Visible = true;
    // With the second button hidden, the first is centred unless a fixed left edge is given.
    int button1LeftTwips = -1;
    QColor background; // invalid: the design state's light green

    static PromptRequest Notice(const QString& title, const QString& text,
                                const QString& button = QStringLiteral("Ok")) {
        PromptRequest promptRequest;
        promptRequest.title = title;
        promptRequest.text = text;
        promptRequest.button1 = button;
        promptRequest.button2Visible = false;
        return promptRequest;
    }
    static PromptRequest Question(const QString& title, const QString& text, const QString& yes,
                                  const QString& no) {
        PromptRequest promptRequest;
        promptRequest.title = title;
        promptRequest.text = text;
        promptRequest.button1 = yes;
        promptRequest.button2 = no;
        return promptRequest;
    }
};

enum class MessageIcon { Information, Warning, Error, Critical };

// A file dialog for saving or opening a data file: its title, the folder it opens in, the filter
// ("CSV Files (*.CSV)") and the name it proposes.
struct FileRequest {
    QString title;
    QString folder;
    QString filter;
    QString proposedName;
};

// Every prompt, message box and modal window that a sequence waits on goes through here, so that
// tests script the answers. Each returns its answer.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Form7, modal: returns the button pressed, 1 or 2.
    virtual uint8_t Prompt(const PromptRequest& promptRequest) = 0;
    // Form7, modeless: returns at once; the window stays until its button is pressed.
    virtual void PromptModeless(const PromptRequest& promptRequest) = 0;
    // True while a modeless prompt is on screen, not yet answered.
    virtual bool PromptShown() const { return false; }
    // The button pressed in the modeless prompt shown last; 0 while it waits or when it was
    // closed without an answer. A modeless prompt opened anew (not one refreshed while shown)
    // starts unanswered.
    virtual uint8_t ModelessAnswer() const { return 0; }
    // The one place where a screen waits for a modeless prompt: lets events run until the prompt
    // is no longer shown, so that the worker can use the rest of the program meanwhile and
    // another dialog's answer (a login, a question) does not end the wait. Returns its answer.
    uint8_t WaitForModelessAnswer(Clock& clock) {
        clock.waitUntil([this] { return !PromptShown(); });
        return ModelessAnswer();
    }
    // Closes a modeless prompt without an answer (the counting window at the end of a count).
    virtual void DismissPrompt() {}
    // True when the first button of the modeless prompt shown last was pressed: the counting
    // window's "STOP". A modeless prompt opened anew (not one refreshed while shown) starts
    // unanswered.
    virtual bool StopRequested() const { return false; }
    // Form12, modal.
    virtual void NoRights() = 0;
    virtual void MessageBox(MessageIcon icon, const QString& text,
                            const QString& title = QString()) = 0;
    // A message box with the question icon and the buttons Yes and No: true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text) {
        (void)title;
        (void)text;
        return false;
    }
    // A short text typed on the screen's keys (a name, an identification), offered with the
    // proposed text; nothing when the worker cancelled it.
    virtual std::optional<QString> AskText(const QString& title, const QString& caption,
                                           const QString& proposed) {
        (void)title;
        (void)caption;
        (void)proposed;
        return std::nullopt;
    }
    // The path chosen in a file dialog; empty when the worker cancelled it.
    virtual QString SaveFileName(const FileRequest&) { return {}; }
    virtual QString OpenFileName(const FileRequest&) { return {}; }
};

// The red status line of the main window.
class StatusLine {
public:
    virtual ~StatusLine() = default;
    virtual void ShowStatusMessage(const QString& text, int seconds) = 0;
};
