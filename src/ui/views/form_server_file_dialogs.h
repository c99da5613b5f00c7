#pragma once

#include "model/list_able.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class Tfr_tree_and_list;
class t_base_directory;

// The file name row of the server save-as dialog: the name typed, and (hidden) a file type
// filter that passes the chosen mask on.
class Tfr_filename_and_type_selection : public QWidget
{
    Q_OBJECT

public:
    Tfr_filename_and_type_selection(QWidget *parent, std::function<void(const QString &mask)> type_event);

    QLineEdit *file_name_edit() const { return e_file_name; }
    void show_start(const QString &path, const QString &file_name);

private:
    QLineEdit *e_file_name = nullptr;
    QLabel *lbl_debug = nullptr;
    QLabel *lbl_debug1 = nullptr;
    QGroupBox *gb_file_type = nullptr;
    QComboBox *fltProject = nullptr;
    QCheckBox *cb_read_only = nullptr;
    std::function<void(const QString &mask)> m_on_type_changed;
};

// create_filename_and_type_selection: the frame in the parent, which becomes 135 pixels high.
Tfr_filename_and_type_selection *create_filename_and_type_selection(QWidget *parent,
                                                                     std::function<void(const QString &mask)> type_event);

// The server "Save As" dialog over an account's folder tree: OK only while a folder is
// selected and the typed name is free and valid there (and, for a project, new among its
// files). The name it answers is relative to "my_folders": a\b.c for b.c in the folder a.
class Tfrm_save_as_dlg : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_save_as_dlg(t_list_able *root);
    ~Tfrm_save_as_dlg() override;

    // The open project's test that no source file has the name; none skips the test.
    std::function<bool(const QString &name)> project_name_is_new;

    // Goes to the path (its folder, and its file when it exists) and shows the dialog.
    bool execute(const QString &initial_path);
    QString get_filename() const;
    // Reads the selected folder from the server again, so that a file just saved shows.
    void refresh_folder();

    Tfr_tree_and_list *browser() const { return m_browser; }
    Tfr_filename_and_type_selection *name_frame() const { return m_name_frame; }
    bool ok_enabled() const;

private:
    void update_ok();

    QAction *ac_ok = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QPointer<t_list_able> m_root;
    Tfr_tree_and_list *m_browser = nullptr;
    Tfr_filename_and_type_selection *m_name_frame = nullptr;
};

// The server "Select File" dialog over an account's folder tree: OK only while a document is
// selected; a double click or Enter on a document accepts it. Only documents are answered.
class Tfrm_select_file_dlg : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_select_file_dlg(t_list_able *root);
    ~Tfrm_select_file_dlg() override;

    bool execute(const QString &initial_path);
    // The selected documents (selected folders do not count), in row order.
    int get_selected_count() const;
    QString get_selected_filename(int index) const;

    Tfr_tree_and_list *browser() const { return m_browser; }
    bool ok_enabled() const;

private:
    void update_ok();
    std::vector<t_list_able *> selected_documents() const;

    QAction *ac_ok = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPointer<t_list_able> m_root;
    Tfr_tree_and_list *m_browser = nullptr;
};

std::unique_ptr<Tfrm_save_as_dlg> create_save_as_dlg(t_list_able *root);
std::unique_ptr<Tfrm_select_file_dlg> create_select_file_dlg(t_list_able *root);

// The path rule of both dialogs: the folder's tree path without its leading "\my_folders\",
// joined with "\" to the name (the name alone for the root folder).
QString server_file_name(const QString &folder_tree_path, const QString &name);
