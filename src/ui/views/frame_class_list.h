#pragma once

#include "model/list_of_nodes.h"
#include "model/node_able.h"
#include "model/refresh_mgr.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A filtered list of the items of one list of the object model, in list order. It keeps
// itself current through change notification, either of the program's refresh manager or of
// a manager of its owner's, and builds each row's popup from the model's menu entries.
class Tfr_class_list : public QWidget
{
    Q_OBJECT

public:
    using t_object_event = std::function<void(t_list_able *object)>;

    // The frame placed in the parent, filling it, with the parent's font; not yet subscribed.
    explicit Tfr_class_list(QWidget *parent);
    ~Tfr_class_list() override;

    // create_with_events: a frame of the class (this one or a subclass) in the parent, with
    // both events set, subscribed to the program's refresh manager.
    template <class Frame>
    static Frame *create_with_events(QWidget *parent, t_object_event open_event, t_object_event select_event)
    {
        auto *frame = new Frame(parent);
        frame->on_open = std::move(open_event);
        frame->on_select = std::move(select_event);
        frame->subscribe();
        return frame;
    }

    void show_node(t_node_able *node);
    void show_list(t_list_of_nodes *list);
    t_node_able *shown_node() const { return m_shown_node.data(); }
    t_list_of_nodes *shown_list() const { return m_shown_list.data(); }

    // Shows only the items whose names hold the text (see name_passes_filter).
    void set_filter(const QString &text);
    const QString &filter_text() const { return m_filter_text; }
    // Shows or hides the filter row.
    void set_tools_visible(bool visible);
    // Whether the row popup is offered (lists made by create_class_list have none).
    void set_popup_enabled(bool enabled) { m_popup_enabled = enabled; }

    t_list_able *get_selected_object() const;
    int get_selected_count() const;
    // The object of the i-th selected row, counting from 0 in row order; none past the end.
    t_list_able *get_selected_item(int index) const;
    // Selects the first row whose item has exactly the name and fires on_open for it.
    bool select_by_name(const QString &name);
    // Makes the object's row the current one without opening it; false when it has no row.
    bool select_object(const t_list_able *object);

    // Subscriptions: to the program's refresh manager, or to the owner's own manager.
    void subscribe();
    void unsubscribe();
    void set_own_refresh_mgr(t_refresh_mgr *manager) { m_own_refresh_mgr = manager; }
    void subscribe_to();
    void unsubscribe_from();

    t_object_event on_open;
    t_object_event on_select;

protected:
    // Run when the selected row changes, before on_select; nothing here.
    virtual void selection_changed() {}

    QTreeWidget *list_view() const { return lv_class_list; }
    QHBoxLayout *filter_row() const { return m_filter_row; }
    QBoxLayout *frame_layout() const { return m_frame_layout; }
    QToolButton *lock_button() const { return SpeedButton1; }

private:
    void select_first();
    void refill();
    void open_selected(bool by_double_click);
    void rows_selected();
    void show_popup(const QPoint &position);
    void on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *pnl_filter = nullptr;
    QLabel *lbl_filter = nullptr;
    QLineEdit *e_filter = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QTreeWidget *lv_class_list = nullptr;
    QMenu *pop_listable = nullptr;
    QHBoxLayout *m_filter_row = nullptr;
    QBoxLayout *m_frame_layout = nullptr;

    QPointer<t_list_of_nodes> m_shown_list;
    QPointer<t_node_able> m_shown_node;
    QString m_filter_text;
    bool m_opening = false;
    bool m_popup_enabled = true;
    bool m_filter_locked = false;
    t_frame_notifiable m_subscription;
    t_refresh_mgr *m_own_refresh_mgr = nullptr;
};

// A class list with no popup, the parent's font and colour, subscribed to the given manager.
Tfr_class_list *create_class_list(QWidget *parent, t_refresh_mgr &manager);
