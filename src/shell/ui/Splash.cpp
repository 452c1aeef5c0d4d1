#include "shell/ui/Splash.h"

#include "core/Clock.h"
#include "shell/ui/ToolIcons.h"
#include "ui/Screen.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>

using Screen::Twips;
using Screen::TwipsRect;

Splash::Splash(Clock& clock, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmSplash"));
    // Not Qt::SplashScreen: showing one of those runs the event loop at once (it paints before
    // start-up goes on), and events are to run only where start-up lets them, in its wait for
    // the warning; until then the splash costs the main window's first appearance nothing.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(Twips(7605), Twips(5055));
    Screen::SetBackground(this, Qt::white);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    const QString version = QStringLiteral("%1.%2.%3")
                                .arg(TAVORIN_VERSION_MAJOR)
                                .arg(TAVORIN_VERSION_MINOR)
                                .arg(TAVORIN_VERSION_PATCH);

    // The name in 72-point type is wider than the room beside the logo: it takes the whole top
    // line, and the logo sits below it, beside "1024 kanál".
    auto* product = new QLabel(QStringLiteral("Tavorin"), this);
    product->setObjectName(QStringLiteral("lblProductName"));
    product->setGeometry(TwipsRect(120, 0, 7365, 1740));
    product->setAlignment(Qt::AlignCenter);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(72);
    serif.setBold(true);
    product->setFont(serif);
    Screen::SetTextColour(product, Screen::Bgr(0x004000));

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setGeometry(TwipsRect(360, 1770, 1050, 1050));
    logo->setPixmap(ToolIcons::Logo(Twips(1050)));

    auto* channels = new QLabel(QStringLiteral("1024 kanál"), this);
    channels->setObjectName(QStringLiteral("lblChannels"));
    channels->setGeometry(TwipsRect(1800, 1860, 5400, 480));
    channels->setFont(Screen::UiFont(14, true));
    Screen::SetTextColour(channels, Screen::Bgr(0x004000));

    auto* subtitle = new QLabel(QStringLiteral("Měření čistoty radiofarmak"), this);
    subtitle->setObjectName(QStringLiteral("lblSubtitle"));
    subtitle->setGeometry(TwipsRect(240, 2520, 7100, 480));
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setFont(Screen::UiFont(14));

    auto* label1 = new QLabel(QStringLiteral("Verze : ") + version, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(TwipsRect(240, 3240, 7100, 600));
    label1->setAlignment(Qt::AlignCenter);
    label1->setFont(Screen::UiFont(17.25, true));

    auto* lblVersion = new QLabel(QStringLiteral("Verze: ") + version, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setGeometry(TwipsRect(4800, 4500, 2600, 360));
    lblVersion->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVersion->setFont(Screen::UiFont(8));

    timer1_ = clock.createTimer(this);
    timer1_->setSingleShot(true);
    connect(timer1_.get(), &ClockTimer::timeout, this, &Splash::timerFired);
}

Splash::~Splash() = default;

void Splash::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The single fixed border, drawn rather than styled: a style sheet would put the splash and
    // every label on it through the style-sheet machinery while the program starts.
    QPainter painter(this);
    painter.setPen(QColor(0x40, 0x40, 0x40));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void Splash::start() {
    show();
    raise();
    timer1_->start(2000);
}
