/*
 * Builds the fixed-size main window from absolutely placed widgets: a title area with logo,
 * version, user name, clock and instrument switch; five hidden panel frames in the work area; a
 * tool bar of round command buttons; and a hidden status line. Every command button, whether from
 * the tool bar or added later through addCommandButton, is kept in buttons_ and routes its click
 * to dispatch. dispatch checks access, hides the work panels for some commands, builds a lazily
 * registered owner on first use, and runs the registered command. It then re-enables the tool bar
 * and the pressed button unless the command asked to skip that ending. timer1_ refreshes the clock
 * every second, and timer2_ hides the status line.
 */
#include "shell/ui/MainWindow.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "shell/AccessRights.h"
#include "shell/ui/ToolIcons.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <exception>

using Screen::Twips;
using Screen::TwipsRect;

namespace {

// Shared text colour for the title, the user and instrument labels, and the clock.
const QColor kTitleText(40, 140, 90);

// Gives each panel the object name of its frame. The empty string after the switch is reached only
// for a value outside the enum.
const char* PanelName(MainWindow::Panel p) {
    switch (p) {
    case MainWindow::Panel::Hlavni:
        return "Hlavni";
    case MainWindow::Panel::Mer_P:
        return "Mer_P";
    case MainWindow::Panel::Graf_P:
        return "Graf_P";
    case MainWindow::Panel::Vys_list:
        return "Vys_list";
    case MainWindow::Panel::klav:
        return "klav";
    }
    return "";
}

// The clock shows day/month/year with the system's date separator (a full stop in Czech).
QString DateSeparator() {
    // Formats a fixed sample date in the locale's short format and takes its first character that
    // is neither a digit nor a space. For example, "22.11.01" gives "." and "11/22/01" gives "/".
    // A format with no such character falls back to a full stop.
    const QString sample = QLocale().toString(QDate(2001, 11, 22), QLocale::ShortFormat);
    for (QChar c : sample)
        if (!c.isDigit() && !c.isSpace())
            return QString(c);
    return QStringLiteral(".");
}

} // namespace

MainWindow::MainWindow(AppState& state, Clock& clock, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), clock_(clock), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form1"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Tavorin"));
    setFixedSize(Twips(12000), Twips(9000));
    Screen::SetBackground(this, Screen::LightGreen);
    setFont(Screen::UiFont(10));
    // The window is centred on the primary screen when there is one; otherwise it keeps its
    // default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    buildTitleArea();
    buildWorkArea();
    buildToolbar();

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label11"));
    status_->setGeometry(TwipsRect(120, 8640, 10815, 375));
    status_->setAlignment(Qt::AlignCenter);
    status_->setFont(Screen::UiFont(12, true));
    Screen::SetBackground(status_, Qt::red);
    Screen::SetTextColour(status_, Qt::yellow);
    // Stays hidden until ShowStatusMessage shows it.
    status_->hide();

    timer2_ = clock_.createTimer(this);
    // The timer stops itself on its first timeout. So although ShowStatusMessage starts it as a
    // repeating timer, each message is hidden only once.
    connect(timer2_.get(), &ClockTimer::timeout, this, [this] {
        timer2_->stop();
        status_->hide();
    });
    timer1_ = clock_.createTimer(this);
    connect(timer1_.get(), &ClockTimer::timeout, this, &MainWindow::tickClock);
    timer1_->start(1000);
    // One direct tick fills the clock and the kit field colours before the first one-second
    // timeout.
    tickClock();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildTitleArea() {
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setGeometry(TwipsRect(120, 60, 840, 840));
    logo->setPixmap(ToolIcons::Logo(Twips(840)));

    auto* title = new QLabel(QStringLiteral("Měření čistoty radiofarmak"), this);
    title->setObjectName(QStringLiteral("Label1"));
    title->setGeometry(TwipsRect(1080, 60, 6600, 540));
    title->setFont(Screen::UiFont(20, true));
    Screen::SetTextColour(title, kTitleText);

    auto* version = new QLabel(this);
    version->setObjectName(QStringLiteral("Label8"));
    version->setGeometry(TwipsRect(1080, 600, 3000, 300));
    // The version comes from the build-time TAVORIN_VERSION_* macros.
    version->setText(QStringLiteral("Tavorin ver.%1.%2.%3")
                         .arg(TAVORIN_VERSION_MAJOR)
                         .arg(TAVORIN_VERSION_MINOR)
                         .arg(TAVORIN_VERSION_PATCH));
    version->setFont(Screen::UiFont(8));

    clock_Label_ = new QLabel(this);
    clock_Label_->setObjectName(QStringLiteral("Cas_R"));
    clock_Label_->setGeometry(TwipsRect(7800, 600, 2400, 300));
    clock_Label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    clock_Label_->setFont(Screen::UiFont(10, true));
    Screen::SetTextColour(clock_Label_, kTitleText);

    auto* userLabel = new QLabel(QStringLiteral("Uživatel :"), this);
    userLabel->setObjectName(QStringLiteral("Label9_0"));
    userLabel->setGeometry(TwipsRect(4200, 600, 1100, 300));
    userLabel->setFont(Screen::UiFont(10, true));
    Screen::SetTextColour(userLabel, kTitleText);

    userName_ = new QLineEdit(this);
    userName_->setObjectName(QStringLiteral("Text2"));
    userName_->setGeometry(TwipsRect(5300, 570, 2400, 345));
    userName_->setFont(Screen::UiFont(10, true));
    // The name changes only through a login: the box takes no keys.
    userName_->setReadOnly(true);
    userName_->setFocusPolicy(Qt::NoFocus);
    // Filled from the shell state when the window is built.
    userName_->setText(state_.shell.CurrentUserName);
    Screen::SetBackground(userName_, Screen::LightGreen);

    auto* mcaLabel = new QLabel(QStringLiteral("Stav MCA :"), this);
    mcaLabel->setObjectName(QStringLiteral("Label9_1"));
    mcaLabel->setGeometry(TwipsRect(12200, 600, 1100, 300)); // outside the visible width
    Screen::SetTextColour(mcaLabel, kTitleText);
    // Two icon labels sit further right, also beyond the 12000-twip window width; no pixmap is set
    // on them here.
    for (int i = 0; i < 2; ++i) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Image2_%1").arg(i));
        icon->setGeometry(TwipsRect(13400 + i * 400, 600, 300, 300));
    }

    mcaSwitch_ = Buttons::Make(this, QStringLiteral("MCA12"), QStringLiteral("MCA-1"),
                               TwipsRect(10920, 60, 960, 840));
    mcaSwitch_->setFont(Screen::UiFont(9, true));
    // The switch needs a logged-in user; otherwise the no-rights dialog appears. With no handler
    // set, the click does nothing further.
    connect(mcaSwitch_, &QPushButton::clicked, this, [this] {
        if (!AccessRights::LoggedIn(state_.shell)) {
            dialogs_.NoRights();
            return;
        }
        if (mcaSwitchHandler_)
            mcaSwitchHandler_();
    });
}

void MainWindow::buildWorkArea() {
    // The two shapes framing the work area.
    auto* outer = new QFrame(this);
    outer->setObjectName(QStringLiteral("Shape1"));
    outer->setGeometry(TwipsRect(60, 900, 10820, 7720));
    outer->setFrameStyle(QFrame::Box | QFrame::Plain);
    outer->setLineWidth(2);
    Screen::SetTextColour(outer, Screen::DarkGreen);

    // Frames are stored at index size_t(p), so panels_ holds one slot for each of the five values.
    // All frames start hidden.
    const MainWindow::Panel order[] = {Panel::Hlavni, Panel::Mer_P, Panel::Graf_P, Panel::Vys_list,
                                       Panel::klav};
    for (Panel p : order) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QString::fromLatin1(PanelName(p)));
        // klav takes a smaller rectangle in the lower part; the other four panels fill the whole
        // work area.
        frame->setGeometry(p == Panel::klav ? TwipsRect(360, 4560, 10200, 3855)
                                            : TwipsRect(120, 960, 10700, 7620));
        // Dark green with white captions; the text fields inside keep black on white.
        QPalette palette = frame->palette();
        palette.setColor(QPalette::Window, Screen::DarkGreen);
        palette.setColor(QPalette::Button, Screen::DarkGreen);
        palette.setColor(QPalette::WindowText, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
        frame->setPalette(palette);
        frame->setAutoFillBackground(true);
        frame->hide();
        panels_[size_t(p)] = frame;
    }
    // Mer_P and Graf_P are then adjusted. Mer_P starts 120 twips lower and is 120 twips shorter.
    // Graf_P is also moved 120 twips right and is 120 twips narrower.
    panels_[size_t(Panel::Mer_P)]->move(Twips(120), Twips(1080));
    panels_[size_t(Panel::Graf_P)]->move(Twips(240), Twips(1080));
    panels_[size_t(Panel::Graf_P)]->resize(Twips(10580), Twips(7500));
    panels_[size_t(Panel::Mer_P)]->resize(Twips(10700), Twips(7500));
}

// Tool-bar buttons are square 855-twip round buttons in toolbar_'s column, stacked by topTwips.
// Each is stored in buttons_, replacing any earlier button for the same command, and its clicks go
// through dispatch.
QPushButton* MainWindow::makeToolButton(Command command, const QString& toolTip, int topTwips) {
    const int size = 855;
    QPushButton* button =
        Buttons::MakeRound(toolbar_, Commands::ButtonName(command), ToolIcons::ForCommand(command),
                           TwipsRect(60, topTwips, size, size), toolTip);
    connect(button, &QPushButton::clicked, this, [this, command] { dispatch(command); });
    buttons_[command] = button;
    return button;
}

void MainWindow::buildToolbar() {
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("Picture1"));
    toolbar_->setGeometry(TwipsRect(11000, 1160, 975, 7935));
    makeToolButton(Command::KitMeasurement, QStringLiteral("Měření kitu"), 0);
    makeToolButton(Command::ServiceMca, QStringLiteral("Servis MCA"), 1000);
    makeToolButton(Command::Help, QStringLiteral("Zobrazení nápovědy"), 2000);
    makeToolButton(Command::Login, QStringLiteral("Zadání uživatele"), 3000);
    makeToolButton(Command::Results, QStringLiteral("Výsledky měření"), 4000);
    // Exit sits lower than the rest: Results ends at 4855 twips, and Exit starts at 6540.
    makeToolButton(Command::Exit, QStringLiteral("Ukončení práce s programem"), 6540);
}

QFrame* MainWindow::panel(Panel which) const {
    return panels_[size_t(which)];
}

// klav is left as it is.
void MainWindow::hideWorkPanels() {
    panel(Panel::Hlavni)->hide();
    panel(Panel::Vys_list)->hide();
    panel(Panel::Mer_P)->hide();
    panel(Panel::Graf_P)->hide();
}

// Unlike tool-bar buttons, the geometry here is in pixels. Like them, the button replaces any
// earlier one for the command in buttons_.
QPushButton* MainWindow::addCommandButton(Command command, QWidget* parent, const QString& caption,
                                          const QString& toolTip, const QRect& geometryPx) {
    QPushButton* button =
        Buttons::Make(parent, Commands::ButtonName(command), caption, geometryPx, toolTip);
    connect(button, &QPushButton::clicked, this, [this, command] { dispatch(command); });
    buttons_[command] = button;
    return button;
}

// Returns null when no button was registered for the command.
QPushButton* MainWindow::commandButton(Command command) const {
    const auto it = buttons_.find(command);
    return it == buttons_.end() ? nullptr : it->second;
}

// Registering again for the same command replaces the earlier function.
void MainWindow::setCommand(Command command, std::function<void()> run) {
    commands_[command] = std::move(run);
}

void MainWindow::setCommandOwner(Command command, std::function<void()> build) {
    owners_[command] = std::move(build);
}

void MainWindow::dispatch(Command command) {
    // Access gate: the kit register's mode decides which right guards its "Start"/"Nový".
    const auto kitButton = kitStartMeasures_ && kitStartMeasures_()
                               ? AccessRights::KitButton::StartsMeasurement
                               : AccessRights::KitButton::EditsKits;
    if (!AccessRights::Allowed(state_.shell, command, kitButton)) {
        dialogs_.NoRights();
        return;
    }
    // These four commands hide the work panels before they run, so each starts from an empty work
    // area. Help and Exit leave the panels as they are.
    if (command == Command::KitMeasurement || command == Command::ServiceMca ||
        command == Command::Login || command == Command::Results)
        hideWorkPanels();

    // The flag is reset before the command runs, so that only a SkipCommonEnding call made during
    // this dispatch can skip the ending.
    skipCommonEnding_ = false;
    try {
        if (const auto owner = owners_.find(command); owner != owners_.end()) {
            // The owner is moved out and erased before it runs, so it is built only once and may
            // register the command itself. A build that throws is erased all the same.
            const std::function<void()> build = std::move(owner->second);
            owners_.erase(owner);
            build();
        }
        const auto it = commands_.find(command);
        // A missing or empty command does nothing; the common ending still follows.
        if (it != commands_.end() && it->second)
            it->second();
    } catch (const std::exception& e) {
        // A command that fails in a way of its own must not end the program.
        dialogs_.MessageBox(MessageIcon::Critical,
                            QStringLiteral("Nastala chyba: %1").arg(QString::fromUtf8(e.what())));
    }
    // A command that asked to skip leaves the tool bar and its button in the state it set.
    if (skipCommonEnding_) {
        skipCommonEnding_ = false;
        return;
    }
    // Common ending.
    toolbar_->setEnabled(true);
    // The command may have disabled its button or the tool bar while it ran; here both are enabled
    // again.
    if (QPushButton* pressed = commandButton(command))
        pressed->setEnabled(true);
}

void MainWindow::SetToolbarEnabled(int flag) {
    // Other values are ignored, and buttons outside Commands::Toolbar are never touched.
    if (flag != 0 && flag != 1)
        return;
    for (Command command : Commands::Toolbar)
        if (QPushButton* button = commandButton(command))
            button->setEnabled(flag == 1);
}

QWidget* MainWindow::toolbar() const {
    return toolbar_;
}

void MainWindow::ShowStatusMessage(const QString& text, int seconds) {
    timer2_->stop();
    status_->setText(text);
    status_->show();
    status_->raise();
    // Pending events run before the timer starts, so the wait counts from after them.
    clock_.letEventsRun();
    timer2_->setSingleShot(false);
    timer2_->start(seconds * 1000);
}

QLabel* MainWindow::statusLine() const {
    return status_;
}
QLineEdit* MainWindow::userNameBox() const {
    return userName_;
}
QPushButton* MainWindow::mcaSwitch() const {
    return mcaSwitch_;
}
QLabel* MainWindow::clockLabel() const {
    return clock_Label_;
}

void MainWindow::setKitFields(const std::array<QLineEdit*, 6>& fields) {
    // The array is copied; null entries are skipped by tickClock.
    kitFields_ = fields;
}

void MainWindow::setKitStartMeasures(std::function<bool()> startsMeasurement) {
    kitStartMeasures_ = std::move(startsMeasurement);
}

void MainWindow::setMcaSwitchHandler(std::function<void()> handler) {
    mcaSwitchHandler_ = std::move(handler);
}

void MainWindow::tickClock() {
    const QDateTime now = clock_.now();
    const QString sep = DateSeparator();
    // The separator is quoted as a literal in the format. With "." the result looks like
    // "22.11.2001 14:05:09".
    clock_Label_->setText(now.toString(QStringLiteral("dd'%1'MM'%1'yyyy hh:mm:ss").arg(sep)));
    // The field whose index equals state_.kits.ActiveKitField turns yellow and the rest turn
    // white. An index outside 0 to 5 leaves all of them white. Colours are reapplied on every
    // tick, so a change of the active field shows within a second.
    for (size_t i = 0; i < kitFields_.size(); ++i) {
        QLineEdit* field = kitFields_[i];
        if (!field)
            continue;
        const bool active = int(i) == state_.kits.ActiveKitField;
        Screen::SetBackground(field, active ? QColor(255, 255, 0) : QColor(255, 255, 255));
    }
}
