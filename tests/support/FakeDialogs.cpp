/*
 * Scripted dialogs for tests: each call first records itself in seen, then take pops the next
 * queued expectation, checks its kind and text, and returns its button. File and text dialogs also
 * take their answer string from the expectation's path field. Modeless prompts keep their shown
 * state and answer, which PromptShown, ModelessAnswer and StopRequested read back. Prompts whose
 * title matches passModelessTitle bypass the queue.
 */
#include "FakeDialogs.h"

#include <gtest/gtest.h>

namespace {
// Readable names for failure messages. "?" is returned only for a value outside the enumeration.
const char* kindName(FakeDialogs::Kind kind) {
    switch (kind) {
    case FakeDialogs::Kind::Prompt:
        return "prompt";
    case FakeDialogs::Kind::Modeless:
        return "modeless prompt";
    case FakeDialogs::Kind::NoRights:
        return "no-rights dialog";
    case FakeDialogs::Kind::Message:
        return "message box";
    case FakeDialogs::Kind::Question:
        return "question";
    case FakeDialogs::Kind::SaveFile:
        return "save dialog";
    case FakeDialogs::Kind::OpenFile:
        return "open dialog";
    case FakeDialogs::Kind::Text:
        return "text question";
    }
    return "?";
}
} // namespace

// Appends at the back, so expectations are consumed in the order they were queued. It returns
// *this so calls can be chained.
FakeDialogs& FakeDialogs::expect(Kind kind, uint8_t answer, const QString& textContains) {
    expected_.push_back({kind, answer, textContains, QString()});
    return *this;
}

// With nothing queued, the dialog fails the test unless lenient is set, and either way it is
// answered with button 1. A file or text dialog then gets an empty string.
uint8_t FakeDialogs::take(Kind kind, const QString& text, QString* path) {
    if (expected_.empty()) {
        if (!lenient)
            ADD_FAILURE() << "unexpected " << kindName(kind) << ": " << text.toStdString();
        return 1;
    }
    // Copied before pop_front, since a reference to the front element would dangle.
    const Expectation e = expected_.front();
    expected_.pop_front();
    if (path)
        *path = e.path;
    // Comparing names gives readable kinds in the failure message.
    EXPECT_EQ(kindName(e.kind), std::string(kindName(kind))) << text.toStdString();
    // An empty fragment accepts any text.
    if (!e.contains.isEmpty()) {
        EXPECT_TRUE(text.contains(e.contains)) << "expected \"" << e.contains.toStdString()
                                               << "\" in \"" << text.toStdString() << "\"";
    }
    return e.answer;
}

uint8_t FakeDialogs::Prompt(const PromptRequest& promptRequest) {
    seen.push_back({Kind::Prompt, promptRequest, {}, promptRequest.text, {}});
    return take(Kind::Prompt, promptRequest.title + u'\n' + promptRequest.text);
}

void FakeDialogs::PromptModeless(const PromptRequest& promptRequest) {
    seen.push_back({Kind::Modeless, promptRequest, {}, promptRequest.text, {}});
    // While such a prompt is shown, refreshes keep its current answer. Once it is no longer shown,
    // the next refresh starts again with answer 0.
    if (!passModelessTitle.isEmpty() && promptRequest.title == passModelessTitle) {
        if (!modelessShown_)
            modelessAnswer_ = 0;
        modelessShown_ = true;
        return;
    }
    modelessAnswer_ = take(Kind::Modeless, promptRequest.title + u'\n' + promptRequest.text);
    // Answer 0 keeps the prompt on screen; any button means it was answered and closed at once.
    modelessShown_ = modelessAnswer_ == 0;
}

void FakeDialogs::NoRights() {
    seen.push_back({Kind::NoRights, {}, {}, QString(), {}});
    // The fixed text is what an expectation's fragment is checked against.
    take(Kind::NoRights, QStringLiteral("Na vybranou funkci nemáte oprávnění !"));
}

void FakeDialogs::MessageBox(MessageIcon icon, const QString& text, const QString& title) {
    seen.push_back({Kind::Message, {}, icon, text, {}});
    take(Kind::Message, title + u'\n' + text);
}

bool FakeDialogs::AskYesNo(const QString& title, const QString& text) {
    seen.push_back({Kind::Question, {}, {}, text, {}});
    // Button 1 is Yes; expectQuestion queues 2 for No.
    return take(Kind::Question, title + u'\n' + text) == 1;
}

QString FakeDialogs::SaveFileName(const FileRequest& request) {
    seen.push_back({Kind::SaveFile, {}, {}, request.title, request});
    QString path;
    // The path comes from the expectation; an empty one means the dialog was cancelled.
    take(Kind::SaveFile, request.title, &path);
    return path;
}

QString FakeDialogs::OpenFileName(const FileRequest& request) {
    seen.push_back({Kind::OpenFile, {}, {}, request.title, request});
    QString path;
    take(Kind::OpenFile, request.title, &path);
    return path;
}

std::optional<QString> FakeDialogs::AskText(const QString& title, const QString& caption,
                                            const QString& proposed) {
    seen.push_back({Kind::Text, {}, {}, caption + u'\n' + proposed, {}});
    QString answer;
    // Any answer other than button 1 means cancelled.
    if (take(Kind::Text, title + u'\n' + caption + u'\n' + proposed, &answer) != 1)
        return std::nullopt;
    return answer;
}
