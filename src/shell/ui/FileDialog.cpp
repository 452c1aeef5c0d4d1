/*
 * Implements a finger-sized file chooser that tracks a single current folder. Show fills the list
 * with that folder's subfolders first, marked through FolderRole, and then the files that match
 * the patterns Patterns took from the filter. Both groups are sorted by name, ignoring case.
 * Tapping a folder, or pressing Nahoru, calls Show again, and tapping a file copies its name into
 * the name field. Every way of confirming ends in Accept, which checks the name and sets
 * selectedPath before accepting: the default button, Return, the key pad's Enter, or a double
 * click on a file.
 */
#include "shell/ui/FileDialog.h"

#include "shell/ui/KeyPad.h"
#include "shell/ui/MessageDialog.h"
#include "ui/Buttons.h"
#include "ui/Screen.h"
#include "ui/TouchScroll.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using Screen::Twips;

namespace {

// Width and RowHeight are in pixels, unlike the button sizes, which are in twips. RowHeight is
// used for both the list rows and the name field.
constexpr int Width = 780;
constexpr int RowHeight = 40;
// This item role marks folder rows. File rows never set it, so toBool gives false for them.
constexpr int FolderRole = Qt::UserRole + 1;

// Buttons::Make receives a geometry, but the layout places the button. setFixedSize keeps the
// layout from resizing it.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption) {
    // The size of the prompt dialog's buttons.
    QPushButton* button =
        Buttons::Make(parent, name, caption, QRect(0, 0, Twips(2655), Twips(600)));
    button->setFont(Screen::UiFont(12, true));
    button->setFixedSize(Twips(2655), Twips(600));
    return button;
}

} // namespace

// Takes the text inside the first pair of parentheses, or the whole filter if there are none, and
// splits it on whitespace, ';' or '|'. For example, "CSV Files (*.CSV *.csv)" gives {"*.CSV",
// "*.csv"} and "*.txt;*.log" gives {"*.txt", "*.log"}. An empty filter gives an empty list, which
// QDir treats as "no name filter", so every file is listed.
QStringList FileDialog::Patterns(const QString& filter) {
    const QRegularExpressionMatch inside =
        QRegularExpression(QStringLiteral("\\(([^)]*)\\)")).match(filter);
    const QString list = inside.hasMatch() ? inside.captured(1) : filter;
    return list.split(QRegularExpression(QStringLiteral("[\\s;|]+")), Qt::SkipEmptyParts);
}

FileDialog::FileDialog(Mode mode, const FileRequest& request, QWidget* parent)
    : QDialog(parent), mode_(mode), patterns_(Patterns(request.filter)) {
    setObjectName(QStringLiteral("FileDialog"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(request.title);
    Screen::SetBackground(this, Screen::LightGreen);
    setStyleSheet(QStringLiteral("QDialog#FileDialog { border: 1px solid grey; }"));
    setFixedWidth(Width);

    label6_ = new QLabel(request.title, this);
    label6_->setObjectName(QStringLiteral("Label6"));
    label6_->setAlignment(Qt::AlignCenter);
    label6_->setFont(Screen::UiFont(13.5, true));
    label6_->setFixedHeight(Twips(420));
    label6_->setAutoFillBackground(true);
    QPalette titlePalette = label6_->palette();
    titlePalette.setColor(QPalette::Window, Screen::TitleGreen);
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    label6_->setPalette(titlePalette);
    Screen::InstallTitleDrag(label6_);

    auto* folderCaption = new QLabel(QStringLiteral("Složka :"), this);
    folderCaption->setFont(Screen::UiFont(12, true));
    folderLabel_ = new QLabel(this);
    folderLabel_->setObjectName(QStringLiteral("LabelFolder"));
    folderLabel_->setFont(Screen::UiFont(11));
    folderLabel_->setMinimumWidth(100);
    folderLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    up_ = MakeButton(this, QStringLiteral("Nahoru"), QStringLiteral("Nahoru"));
    // This replaces the 2655-twip width that MakeButton fixed with 120 pixels.
    up_->setFixedWidth(120);
    up_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    connect(up_, &QPushButton::clicked, this, [this] {
        // cdUp fails at the root, and then the folder stays as it is. Show also disables the
        // button there.
        QDir dir(folder_);
        if (dir.cdUp())
            Show(dir.absolutePath());
    });

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("List1"));
    list_->setFont(Screen::UiFont(12));
    list_->setIconSize(QSize(24, 24));
    list_->setUniformItemSizes(true);
    // Save mode leaves room for the key pad, so the list shows 3 rows (124 px). Open mode shows 8
    // rows (324 px).
    list_->setFixedHeight(mode == Mode::Save ? 3 * RowHeight + 4 : 8 * RowHeight + 4);
    TouchScroll::Apply(list_);
    connect(list_, &QListWidget::itemClicked, this, &FileDialog::Picked);
    // A single tap has already opened a folder through Picked. A double click only confirms files,
    // copying the name first in case the field was edited.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(FolderRole).toBool())
            return;
        name_->setText(item->text());
        Accept();
    });

    auto* nameCaption = new QLabel(QStringLiteral("Název souboru :"), this);
    nameCaption->setFont(Screen::UiFont(12, true));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Text1"));
    name_->setFont(Screen::UiFont(14));
    name_->setFixedHeight(RowHeight);
    // The proposed name is typed onto, not replaced, because of the focus handling in eventFilter.
    name_->setText(request.proposedName);
    name_->installEventFilter(this);
    auto* filterLabel = new QLabel(request.filter, this);
    filterLabel->setObjectName(QStringLiteral("LabelFilter"));
    filterLabel->setFont(Screen::UiFont(11));

    tla1_ = MakeButton(this, QStringLiteral("tla1"),
                       mode == Mode::Save ? QStringLiteral("Uložit") : QStringLiteral("Otevřít"));
    tla1_->setDefault(true);
    tla2_ = MakeButton(this, QStringLiteral("tla2"), QStringLiteral("Storno"));
    connect(tla1_, &QPushButton::clicked, this, &FileDialog::Accept);
    connect(tla2_, &QPushButton::clicked, this, &QDialog::reject);
    connect(name_, &QLineEdit::returnPressed, this, &FileDialog::Accept);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folderCaption);
    folderRow->addWidget(folderLabel_, 1);
    folderRow->addWidget(up_);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameCaption);
    nameRow->addWidget(name_, 1);
    nameRow->addWidget(filterLabel);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch();
    buttons->addWidget(tla1_);
    buttons->addWidget(tla2_);
    buttons->addStretch();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 10);
    body->setSpacing(8);
    body->addLayout(folderRow);
    body->addWidget(list_);
    body->addLayout(nameRow);
    // Only Save mode gets the key pad, so keys_ stays null in Open mode. Text typed on the pad
    // goes in at the name field's cursor, and the pad's Enter and Esc act like the dialog's
    // buttons.
    if (mode == Mode::Save) {
        keys_ = new KeyPad(this);
        body->addWidget(keys_, 0, Qt::AlignHCenter);
        connect(keys_, &KeyPad::typed, name_, &QLineEdit::insert);
        connect(keys_, &KeyPad::backspace, name_, &QLineEdit::backspace);
        connect(keys_, &KeyPad::enter, this, &FileDialog::Accept);
        connect(keys_, &KeyPad::escape, this, &QDialog::reject);
    }
    body->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label6_);
    layout->addLayout(body);
    // SetFixedSize makes the dialog follow the layout's size hint. Its height therefore depends on
    // the mode, since Save adds the key pad, while its width stays 780.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // An empty or relative request folder is resolved against the current working directory.
    Show(QDir(request.folder).absolutePath());
}

bool FileDialog::eventFilter(QObject* watched, QEvent* event) {
    // The cursor at the end of the name, nothing selected, whenever the name gets the focus (the
    // dialog's activation selects it all): a key adds to the proposed name rather than replacing
    // it.
    if (watched == name_ && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, name_, [this] {
            name_->deselect();
            name_->end(false);
        });
    return QDialog::eventFilter(watched, event);
}

void FileDialog::Show(const QString& folder) {
    folder_ = folder;
    folderLabel_->setText(QDir::toNativeSeparators(folder));
    folderLabel_->setToolTip(folderLabel_->text());
    // At the filesystem root there is nothing to go up to.
    up_->setEnabled(!QDir(folder).isRoot());
    list_->clear();
    const QDir dir(folder);
    // Folders are listed whatever the patterns are, and only the files are filtered by them.
    // Hidden entries are left out, because neither query asks for QDir::Hidden.
    const QFileInfoList folders =
        dir.entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    const QFileInfoList files =
        dir.entryInfoList(patterns_, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& info : folders) {
        auto* item =
            new QListWidgetItem(style()->standardIcon(QStyle::SP_DirIcon), info.fileName(), list_);
        item->setData(FolderRole, true);
        item->setSizeHint(QSize(0, RowHeight));
    }
    for (const QFileInfo& info : files) {
        auto* item =
            new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), info.fileName(), list_);
        item->setSizeHint(QSize(0, RowHeight));
    }
}

// A tap on a folder opens it at once. A tap on a file only fills in the name and does not confirm.
void FileDialog::Picked(QListWidgetItem* item) {
    if (item->data(FolderRole).toBool()) {
        Show(QDir(folder_).filePath(item->text()));
        return;
    }
    name_->setText(item->text());
}

void FileDialog::Accept() {
    // For example, "data.csv" typed in /home/u becomes /home/u/data.csv. Open mode needs that file
    // to exist, while Save mode accepts it whether it exists or not. Surrounding spaces are
    // dropped before any check.
    const QString name = name_->text().trimmed();
    auto refuse = [this](const QString& text) {
        MessageDialog box(MessageIcon::Warning, text, windowTitle(), this);
        box.adjustSize();
        Screen::CentreOver(&box, this);
        box.exec();
    };
    if (name.isEmpty()) {
        refuse(QStringLiteral("Zadejte název souboru."));
        return;
    }
    // These names would point outside the folder or at the folder itself, so they are refused
    // before a path is built.
    if (name.contains(u'/') || name == QStringLiteral("..") || name == QStringLiteral(".")) {
        refuse(QStringLiteral("Název souboru nesmí obsahovat znak „/“."));
        return;
    }
    const QString path = QDir(folder_).filePath(name);
    const QFileInfo info(path);
    // A typed folder name opens that folder instead of confirming, and clears the field for a file
    // name.
    if (info.isDir()) {
        Show(info.absoluteFilePath());
        name_->clear();
        return;
    }
    if (mode_ == Mode::Open && !info.isFile()) {
        refuse(QStringLiteral("Soubor %1 neexistuje.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // selected_ is set only here, so it stays empty when the dialog is cancelled.
    selected_ = path;
    accept();
}
