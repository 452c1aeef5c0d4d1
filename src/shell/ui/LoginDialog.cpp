/*
 * Builds the login dialog: a list of user names, a PIN field filled only from an on-screen numeric
 * pad, and "Ok"/"Storno" buttons. The dialog runs a small stage machine kept in stage_. Choosing a
 * name clears the PIN and picks Verify when the user has a PIN or no name is selected, SetFirst
 * when a PIN may be set, and Refused otherwise. pressOk acts on the stage: it checks the PIN
 * through PinStore, or takes a new PIN twice and then stores it, and it reports every failure
 * through Dialogs. Only an accepted PIN or a stored new PIN records the chosen position and ends
 * the dialog with 1; pressStorno ends it with 2.
 */
#include "shell/ui/LoginDialog.h"

#include "core/Dialogs.h"
#include "shell/PinStore.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Screen::Twips;
using Screen::TwipsRect;

namespace {
constexpr int kWidth = 7095;
constexpr int kHeight = 6600; // taller than the name list alone: it holds the PIN pad
} // namespace

LoginDialog::LoginDialog(const ShellState& shell, PinStore& pins, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), shell_(shell), pins_(pins), dialogs_(dialogs) {
    setObjectName(QStringLiteral("Form10"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool);
    setFixedSize(Twips(kWidth), Twips(kHeight));
    Screen::SetBackground(this, Screen::LightGreen);
    Screen::MakeTopmostAndTranslucent(this);
    setStyleSheet(QStringLiteral("QDialog#Form10 { border: 1px solid grey; }"));

    auto* title = new QLabel(QStringLiteral("Uživatel"), this);
    title->setObjectName(QStringLiteral("Label6"));
    title->setGeometry(0, 0, Twips(kWidth), Twips(420));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(Screen::UiFont(13.5, true));
    title->setAutoFillBackground(true);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(titlePalette);
    Screen::InstallTitleDrag(title);

    auto* nameLabel = new QLabel(QStringLiteral("Jméno :"), this);
    nameLabel->setObjectName(QStringLiteral("Label1"));
    nameLabel->setGeometry(TwipsRect(360, 720, 1500, 480));
    nameLabel->setFont(Screen::UiFont(12, true));

    combo1_ = new QComboBox(this);
    combo1_->setObjectName(QStringLiteral("Combo1"));
    combo1_->setGeometry(TwipsRect(1920, 660, 4800, 540));
    combo1_->setFont(Screen::UiFont(17.25, true));
    // Names are added in the order of shell_.Users, so a combo index is the position later
    // reported by chosenPosition(). With no users the index is -1, which pressOk treats as nobody
    // to log in.
    for (const UserRecord& user : shell_.Users)
        combo1_->addItem(user.Name);
    combo1_->setCurrentIndex(combo1_->count() > 0 ? 0 : -1);
    // Any change of the selected name restarts PIN entry through updateStage, so a half-typed PIN
    // or a first new-PIN entry never carries over to another user.
    connect(combo1_, &QComboBox::currentIndexChanged, this, [this] { updateStage(); });

    pinPrompt_ = new QLabel(this);
    pinPrompt_->setObjectName(QStringLiteral("LabelPin"));
    pinPrompt_->setGeometry(TwipsRect(360, 1380, 3000, 480));
    pinPrompt_->setFont(Screen::UiFont(10, true));
    pinPrompt_->setWordWrap(true);

    pin_ = new QLineEdit(this);
    pin_->setObjectName(QStringLiteral("TextPin"));
    pin_->setGeometry(TwipsRect(360, 1920, 3000, 540));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setReadOnly(true); // typed on the pad only
    // With no focus as well, the pad buttons are the only way digits reach the field.
    pin_->setFocusPolicy(Qt::NoFocus);
    pin_->setFont(Screen::UiFont(17.25, true));
    pin_->setAlignment(Qt::AlignCenter);

    // Numeric pad: 1-9, "Zpět", 0, "Smaž".
    const int padLeft = 3720, padTop = 1380, key = 1020, gap = 60;
    // Twelve keys form a 3 x 4 grid. Index i goes to row i/3 and column i%3, and cells are key+gap
    // = 1080 twips apart. For example, i = 10 (digit 0) lands at row 3, column 1: left = 3720 +
    // 1080 = 4800, top = 1380 + 3 * 1080 = 4620 twips.
    for (int i = 0; i < 12; ++i) {
        const int row = i / 3, col = i % 3;
        QString caption;
        QString name;
        if (i < 9) {
            caption = QString::number(i + 1);
            name = QStringLiteral("Pin_%1").arg(i + 1);
        } else if (i == 9) {
            caption = QStringLiteral("Zpět");
            name = QStringLiteral("Pin_Back");
        } else if (i == 10) {
            caption = QStringLiteral("0");
            name = QStringLiteral("Pin_0");
        } else {
            caption = QStringLiteral("Smaž");
            name = QStringLiteral("Pin_Clear");
        }
        QPushButton* b = Buttons::Make(
            this, name, caption,
            TwipsRect(padLeft + col * (key + gap), padTop + row * (key + gap), key, key));
        b->setFont(Screen::UiFont(14, true));
        if (i < 9 || i == 10) {
            // Indices 0 to 8 carry digits 1 to 9; index 10 is the 0 key.
            const int digit = i < 9 ? i + 1 : 0;
            connect(b, &QPushButton::clicked, this, [this, digit] { pressDigit(digit); });
        } else if (i == 9) {
            connect(b, &QPushButton::clicked, this, [this] { pin_->backspace(); });
        } else {
            connect(b, &QPushButton::clicked, this, [this] { pin_->clear(); });
        }
    }

    QPushButton* ok = Buttons::Make(this, QStringLiteral("tla1"), QStringLiteral("Ok"),
                                    TwipsRect(480, 5760, 2655, 600));
    QPushButton* storno = Buttons::Make(this, QStringLiteral("tla2"), QStringLiteral("Storno"),
                                        TwipsRect(4080, 5760, 2535, 600));
    ok->setFont(Screen::UiFont(12, true));
    storno->setFont(Screen::UiFont(12, true));
    connect(ok, &QPushButton::clicked, this, &LoginDialog::pressOk);
    connect(storno, &QPushButton::clicked, this, &LoginDialog::pressStorno);
    // Sets the first stage and prompt for the initially selected name. This call is needed because
    // the index-change signal was connected only after the selection was made.
    updateStage();
}

void LoginDialog::pressDigit(int digit) {
    // Digits past the eighth are ignored.
    if (pin_->text().size() < 8)
        pin_->setText(pin_->text() + QString::number(digit));
}

// Clears both the typed text and any first entry of a new PIN, so SetSecond always compares
// against a fresh SetFirst entry.
void LoginDialog::resetPin() {
    pin_->clear();
    firstEntry_.clear();
}

void LoginDialog::updateStage() {
    resetPin();
    const QString name = combo1_->currentText();
    // A negative index falls into Verify, and pressOk's early return then handles it. A user
    // without a PIN gets SetFirst if PinStore allows setting one, and Refused otherwise.
    if (combo1_->currentIndex() < 0 || pins_.hasPin(name))
        stage_ = Stage::Verify;
    else
        stage_ = pins_.maySetPin(name) ? Stage::SetFirst : Stage::Refused;
    // The default branch covers SetFirst, since updateStage never chooses SetSecond.
    switch (stage_) {
    case Stage::Verify:
        pinPrompt_->setText(QStringLiteral("PIN :"));
        break;
    case Stage::Refused:
        pinPrompt_->setText(QStringLiteral("PIN nelze ověřit ani nastavit."));
        break;
    default:
        pinPrompt_->setText(QStringLiteral("Nový PIN (4 až 8 číslic) :"));
        break;
    }
}

void LoginDialog::pressOk() {
    const int position = combo1_->currentIndex();
    if (position < 0)
        return; // nobody to log in
    const QString name = combo1_->currentText();
    const QString pin = pin_->text();
    const QString title = QStringLiteral("Přihlášení");
    // Each failing branch returns without setting chosen_, so the dialog stays open. Only an
    // Accepted verification and a stored new PIN break out to done(1).
    switch (stage_) {
    case Stage::Refused:
        pin_->clear();
        dialogs_.MessageBox(MessageIcon::Error,
                            QStringLiteral("Soubor uzivatel.pin je poškozený; PIN uživatele %1 "
                                           "nelze ověřit ani nastavit.\r\nUživatel nebyl "
                                           "přihlášen. Obraťte se na správce.")
                                .arg(name),
                            title);
        return;
    case Stage::Verify: {
        const PinStore::Attempt attempt = pins_.tryPin(name, pin);
        using Outcome = PinStore::Attempt::Outcome;
        if (attempt.outcome == Outcome::Accepted)
            break;
        // The field is cleared before any message, so the next try starts empty. The wrong-PIN
        // callback fires only for Wrong, not for Locked or Unsaved.
        pin_->clear();
        if (attempt.outcome == Outcome::Wrong && onWrongPin)
            onWrongPin(name);
        // Unsaved shows PinStore's own error text and no waiting time.
        if (attempt.outcome == Outcome::Unsaved) {
            dialogs_.MessageBox(MessageIcon::Error, PinStore::UnsavedText(name, attempt.reason),
                                title);
            return;
        }
        QString text;
        // Locked, and Wrong with a positive waitSeconds, both show the wait formatted by
        // PinStore::WaitText. A plain Wrong with waitSeconds 0 shows no wait.
        if (attempt.outcome == Outcome::Locked)
            text = QStringLiteral("Příliš mnoho nesprávných PINů.\r\nDalší pokus je možný za %1.")
                       .arg(PinStore::WaitText(attempt.waitSeconds));
        else if (attempt.outcome == Outcome::Wrong && attempt.waitSeconds > 0)
            text = QStringLiteral("Nesprávný PIN !\r\nUživatel nebyl přihlášen.\r\n"
                                  "Další pokus je možný za %1.")
                       .arg(PinStore::WaitText(attempt.waitSeconds));
        else
            text = QStringLiteral("Nesprávný PIN !\r\nUživatel nebyl přihlášen.");
        dialogs_.MessageBox(MessageIcon::Warning, text, title);
        return;
    }
    case Stage::SetFirst:
        // A rejected new PIN is cleared and the stage stays SetFirst.
        if (!PinStore::IsAcceptable(pin)) {
            pin_->clear();
            dialogs_.MessageBox(MessageIcon::Warning, QStringLiteral("PIN musí mít 4 až 8 číslic."),
                                title);
            return;
        }
        // The first entry is kept for comparison, and the next Ok is taken as the repeat.
        firstEntry_ = pin;
        pin_->clear();
        stage_ = Stage::SetSecond;
        pinPrompt_->setText(QStringLiteral("Zopakujte nový PIN :"));
        return;
    case Stage::SetSecond: {
        // On a mismatch, updateStage clears both entries and recomputes the stage, so the user
        // types the new PIN twice again.
        if (pin != firstEntry_) {
            updateStage();
            dialogs_.MessageBox(
                MessageIcon::Warning,
                QStringLiteral("Zadané PINy se neshodují.\r\nZadejte nový PIN znovu."), title);
            return;
        }
        QString error;
        // If storing fails, the stage is reset the same way and the user is not logged in.
        if (!pins_.setPin(name, pin, &error)) {
            updateStage();
            dialogs_.MessageBox(
                MessageIcon::Error,
                QStringLiteral("PIN nelze uložit (%1).\r\nUživatel nebyl přihlášen.").arg(error),
                title);
            return;
        }
        break;
    }
    }
    // chosen_ is set only here, just before done(1).
    chosen_ = position;
    done(1);
}

void LoginDialog::pressStorno() {
    // Used by both "Storno" and Esc (through reject); chosen_ keeps whatever value it had before.
    done(2);
}
