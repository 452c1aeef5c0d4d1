#pragma once

#include "core/Dialogs.h"

#include <QDialog>
#include <QStringList>

class KeyPad;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The program's own file dialog for saving and opening the data files, in Czech and for a finger:
// the title strip with the request's title, the folder it opens in, a list of its folders and of
// the files the filter lets through (rows and scroll bar of a finger's size, scrolled by a
// drag), the file name (the proposed one when saving) with the filter beside it, the on-screen
// keyboard's keys for the name when saving (a hardware keyboard types into it too), and the
// buttons at the prompt dialog's size. A folder of the list opens on a tap, "Nahoru" goes up.
// The program asks about an existing file itself.
class FileDialog final : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Save, Open };

    FileDialog(Mode mode, const FileRequest& request, QWidget* parent = nullptr);

    // The chosen file's path once accepted; empty otherwise.
    QString selectedPath() const { return selected_; }

    QString folder() const { return folder_; }
    QLabel* title() const { return label6_; }
    QListWidget* list() const { return list_; }
    QLineEdit* nameField() const { return name_; }
    KeyPad* keyPad() const { return keys_; } // null when opening
    QPushButton* acceptButton() const { return tla1_; }
    QPushButton* cancelButton() const { return tla2_; }
    QPushButton* upButton() const { return up_; }

    // The patterns of a filter "CSV Files (*.CSV *.csv)": "*.CSV", "*.csv".
    static QStringList Patterns(const QString& filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(const QString& folder);
    void Picked(QListWidgetItem* item);
    void Accept();

    Mode mode_;
    QStringList patterns_;
    QString folder_;
    QString selected_;
    QLabel* label6_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    KeyPad* keys_ = nullptr;
    QPushButton* tla1_ = nullptr;
    QPushButton* tla2_ = nullptr;
    QPushButton* up_ = nullptr;
};
