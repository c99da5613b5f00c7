#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The about window: the program's version and every local folder and file it uses, with
// missing ones in red, each openable in the desktop's file browser.
class Tform_about : public QDialog
{
    Q_OBJECT

public:
    explicit Tform_about(QWidget *parent = nullptr);

    // Black when the path exists (as a file or as a folder), red when it does not.
    static void mark_missing_path(QLineEdit *edit, bool is_file);
    void fill_version_memo();

private:
    QTabWidget *PageControl1 = nullptr;
    QPlainTextEdit *m_version_info = nullptr;
    QLineEdit *eExePath = nullptr;
    QLineEdit *eGlobalConfigPath_F = nullptr;
    QLineEdit *eGlobalConfigPath = nullptr;
    QLineEdit *eUserConfigPath = nullptr;
    QLineEdit *eResourcesPath = nullptr;
    QLineEdit *eUserDir = nullptr;
    QLineEdit *eDocumentsFolder = nullptr;
    QLineEdit *eTempDirectory = nullptr;
    QLineEdit *eWindowsVersion = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
};

// Shows the about window modally.
void show_about();
