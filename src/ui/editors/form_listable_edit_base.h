#pragma once

#include "edit_frame_registry.h"
#include "frame_listable_edit_base.h"

#include <QDialog>
#include <QPointer>

class QAction;
class QPushButton;
class QTimer;
class t_window_cascade;

// The item editor window. It first shows the item read-only as a modeless viewer; Edit asks
// the item's list whether editing is allowed and turns the same window into a modal editor
// with Cancel Changes, Apply and Save && Close. Apply and Cancel Changes end in a fresh viewer
// at the same place. The window closes when its item is removed from its list.
class Tfrm_listable_edit_base : public QDialog
{
    Q_OBJECT

public:
    Tfrm_listable_edit_base(const t_item_window_request &request, t_edit_frame_factory factory);
    ~Tfrm_listable_edit_base() override;

    Tfr_listable_edit_base *frame() const { return m_frame; }
    t_list_able *item() const { return m_item.data(); }
    bool editing() const { return m_editing; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void build_layout();
    void unlock();
    void apply();
    void save_and_close();
    void cancel_changes();
    bool claim(t_list_able *item);
    void item_gone();
    void update_actions();
    // Saves the frame into the item; true when the save operation took it. A refused save
    // puts the item's values back.
    bool save(bool &has_save_operation);
    // A fresh viewer of the item at this window's place and size.
    void reopen();
    t_editor_bounds current_bounds() const;

    QWidget *pnl_frame = nullptr;
    QWidget *pnl_unlock = nullptr;
    QWidget *pnl_unlock_buttons = nullptr;
    QPushButton *btn_unlock = nullptr;
    QPushButton *btn_close = nullptr;
    QWidget *pnl_save_cancel = nullptr;
    QWidget *pnl_save_cancel_buttons = nullptr;
    QPushButton *btn_cancel_changes = nullptr;
    QPushButton *btn_apply = nullptr;
    QPushButton *btn_save_and_close = nullptr;
    QAction *ac_unlock = nullptr;
    QAction *ac_close = nullptr;
    QAction *ac_cancel_changes = nullptr;
    QAction *ac_save_changes = nullptr;
    QAction *ac_save_and_close = nullptr;
    QTimer *Timer1 = nullptr;

    bool m_reopening = false;
    bool m_editing = false;
    QPointer<t_list_able> m_item;
    QPointer<t_list_of_nodes> m_list;
    QString m_frame_class;
    t_edit_frame_factory m_factory;
    Tfr_listable_edit_base *m_frame = nullptr;
    t_item_operation m_save_operation;
    t_item_operation m_can_edit;
    t_editor_bounds m_bounds;
};

// The modal "New Item" window over an item the caller made and owns: the frame starts
// editable and marked modified. True when the user saved and the save operation took it.
class Tfrm_listable_new_base : public QDialog
{
    Q_OBJECT

public:
    Tfrm_listable_new_base(const t_item_window_request &request, const t_edit_frame_factory &factory);
    ~Tfrm_listable_new_base() override;

    Tfr_listable_edit_base *frame() const { return m_frame; }
    bool run();

private:
    void save_and_close();
    void cancel();
    void update_actions();

    QWidget *pnl_frame = nullptr;
    QWidget *pnl_save_cancel = nullptr;
    QWidget *pnl_save_cancel_buttons = nullptr;
    QPushButton *btn_cancel_changes = nullptr;
    QPushButton *btn_save_changes = nullptr;
    QAction *ac_cancel_changes = nullptr;
    QAction *ac_save_and_close = nullptr;

    QPointer<t_list_able> m_item;
    QPointer<t_list_of_nodes> m_list;
    Tfr_listable_edit_base *m_frame = nullptr;
    t_item_operation m_save_operation;
};

// Shows the item in a viewer, or brings the window that already shows it to the front.
void open_item_editor_window(const t_item_window_request &request, const t_edit_frame_factory &factory);
// Runs the New Item window.
bool run_new_item_window(const t_item_window_request &request, const t_edit_frame_factory &factory);
// Frees every item editor window still open (at the end of the program).
void close_item_editor_windows();
// Where the next viewer opens when it is given no place: 150/150 on, 20 further each time, and
// 150/150 again when the viewer would not fit its screen there.
t_window_cascade &editor_cascade();
