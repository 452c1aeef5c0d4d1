#pragma once

#include "help/ManualChapters.h"

#include <QDialog>

#include <functional>

class MainScreen;
class QPushButton;
class QTextBrowser;

// The manual in a window of the program: the whole screen, a page at a time, scrolled by a finger
// or the wide scroll bar; "Obsah" (contents), "Zpět" (back) and "Zavřít" are big enough for a
// finger. Links lead only to other chapters of the manual; nothing needs a network.
class ManualWindow final : public QDialog {
    Q_OBJECT
public:
    ManualWindow(const QString& pagePath, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    QString shownPage() const; // file name of the page shown, "mereni.html"

    // The chapter of the screen the main window shows now (before a login: the start chapter).
    static ManualChapters::Screen ScreenOf(const MainScreen& window, bool loggedIn);

    // Shows the page modally over the owner; `opened` (tests) is called once it is shown.
    static void Show(QWidget* owner, const QString& pagePath,
                     const std::function<void(ManualWindow&)>& opened = {});

private:
    QTextBrowser* browser_ = nullptr;
    QPushButton* back_ = nullptr;
};
