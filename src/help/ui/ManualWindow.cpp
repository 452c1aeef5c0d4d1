/*
 * Shows the built manual in a frameless, modal 800 x 600 dialog through a QTextBrowser, which
 * follows links between local pages itself and keeps the history behind the back button. ScreenOf
 * picks the chapter for what the main window shows. Show builds the dialog on the stack over its
 * owner and runs it until it is closed.
 */
#include "help/ui/ManualWindow.h"

#include "ui/Buttons.h"
#include "ui/MainScreen.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {
constexpr int Width = 800;
constexpr int Height = 600;
constexpr int TitleHeight = 28;
constexpr int ButtonHeight = 56;
} // namespace

ManualWindow::ManualWindow(const QString& pagePath, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Napoveda"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    setFixedSize(Width, Height);
    Screen::SetBackground(this, Screen::LightGreen);

    auto* title = new QLabel(QStringLiteral("Návod k obsluze"), this);
    title->setObjectName(QStringLiteral("Label6"));
    title->setGeometry(0, 0, Width, TitleHeight);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Screen::UiFont(13.5, true));
    Screen::SetBackground(title, Screen::TitleGreen);
    Screen::SetTextColour(title, Qt::white);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("Manual"));
    // Fills the space between the title and the buttons: 800 - 16 = 784 wide and 600 - 28 - 56 -
    // 22 = 494 tall, starting 6 pixels below the title.
    browser_->setGeometry(8, TitleHeight + 6, Width - 16, Height - TitleHeight - ButtonHeight - 22);
    // External links are never handed to the system; the browser itself opens links as local
    // sources.
    browser_->setOpenExternalLinks(false);
    browser_->setOpenLinks(true);
    browser_->setFont(Screen::UiFont(12));
    browser_->setStyleSheet(
        QStringLiteral("QTextBrowser { background: white; border: 1px solid rgb(0,128,0); }"));
    // A finger drags the page; scroll bars and arrows of a finger's size.
    TouchScroll::Apply(browser_);

    const int top = Height - ButtonHeight - 8;
    auto* contents = Buttons::Make(this, QStringLiteral("cmdObsah"), QStringLiteral("Obsah"),
                                   QRect(8, top, 240, ButtonHeight), QString());
    back_ = Buttons::Make(this, QStringLiteral("cmdZpet"), QStringLiteral("Zpět"),
                          QRect(280, top, 240, ButtonHeight), QString());
    auto* close = Buttons::Make(this, QStringLiteral("cmdZavrit"), QStringLiteral("Zavřít"),
                                QRect(Width - 248, top, 240, ButtonHeight), QString());
    for (QPushButton* button : {contents, back_, close})
        button->setFont(Screen::UiFont(13, true));
    // Starts disabled; backwardAvailable then switches it on and off as the browser's history
    // changes.
    back_->setEnabled(false);
    // Contents is looked for in the folder of the first page shown, not in the program folder.
    const QString folder = QFileInfo(pagePath).absolutePath();
    connect(contents, &QPushButton::clicked, this, [this, folder] {
        browser_->setSource(QUrl::fromLocalFile(folder + u'/' + ManualChapters::Contents));
    });
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(browser_, &QTextBrowser::backwardAvailable, back_, &QPushButton::setEnabled);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    browser_->setSource(QUrl::fromLocalFile(pagePath));
}

QString ManualWindow::shownPage() const {
    return QFileInfo(browser_->source().toLocalFile()).fileName();
}

ManualChapters::Screen ManualWindow::ScreenOf(const MainScreen& window, bool loggedIn) {
    using Screen = ManualChapters::Screen;
    auto shown = [&window](MainScreen::Panel panel) {
        const QFrame* frame = window.panel(panel);
        return frame && frame->isVisible();
    };
    // The panels are tested in a fixed order, so when several are visible the first match wins:
    // results, then service, then measurement, then the kit register.
    if (!loggedIn)
        return Screen::Start;
    if (shown(MainScreen::Panel::Vys_list))
        return Screen::Results;
    if (shown(MainScreen::Panel::Graf_P)) {
        // The detector checks' trend screen lies over the service panel while it is open.
        const QWidget* trend =
            window.panel(MainScreen::Panel::Graf_P)
                ->findChild<QWidget*>(QStringLiteral("Trend_S"), Qt::FindDirectChildrenOnly);
        // A direct child Trend_S that is visible gives DetectorChecks; without it, or with it
        // hidden, the chapter is Service.
        return trend && trend->isVisible() ? Screen::DetectorChecks : Screen::Service;
    }
    if (shown(MainScreen::Panel::Mer_P))
        return Screen::Measurement;
    if (shown(MainScreen::Panel::Hlavni))
        return Screen::KitRegister;
    return Screen::Start;
}

void ManualWindow::Show(QWidget* owner, const QString& pagePath,
                        const std::function<void(ManualWindow&)>& opened) {
    ManualWindow window(pagePath, owner);
    // Placed at the owner's top-left corner in screen coordinates, so it covers the owner of the
    // same size.
    if (owner)
        window.move(owner->mapToGlobal(QPoint(0, 0)));
    if (opened)
        QTimer::singleShot(0, &window, [&window, opened] { opened(window); });
    window.exec();
}
