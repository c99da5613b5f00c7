#pragma once

#include "model/list_of_nodes.h"
#include "model/refresh_mgr.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// The base of every item edit frame. A frame only moves values between its controls and the
// item object; the windows that host it (the item editor and the New Item window) know
// nothing of the item's class and drive the frame through the operations below, in this
// order: set_list, set_item, register_notifiable, later unlock and save_item as the user acts,
// release when the window closes.
class Tfr_listable_edit_base : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_listable_edit_base(QWidget *parent = nullptr);
    ~Tfr_listable_edit_base() override;

    // Set by the item editor window, unset in the New Item window.
    std::function<bool(t_list_able *item)> on_claim;
    std::function<void(t_list_able *item)> on_item_gone;

    bool modified() const { return m_modified; }
    // Marks the frame changed (or not); the windows follow through `changed`.
    void set_modified(bool modified);
    bool editable() const { return m_editable; }
    t_list_of_nodes *list() const { return m_list.data(); }
    t_list_able *item() const { return m_item.data(); }

    virtual void set_list(t_list_of_nodes *list);
    // Prepares, loads the item, and leaves the frame read-only and unmodified.
    virtual void set_item(t_list_able *item);
    // Item to controls.
    virtual void load_item() {}
    // The controls read-only or editable as `editable` says.
    virtual void update_controls() {}
    virtual void before_release() {}
    // The controls in their starting state for an item (the first tab page, ...).
    virtual void prepare() {}
    // Whether the controls hold a savable item.
    virtual bool is_valid() { return true; }
    // Makes the frame editable.
    virtual void unlock() {}
    // Controls to item.
    virtual void save_item() {}

    // What the item holds now, to put back when a save fails after the frame wrote into it:
    // the item's published writable properties and its typed new name. Frames whose items keep
    // more (or whose setters do more) add to it.
    virtual std::function<void()> snapshot_item();

    // Subscribes to the program's refresh manager; release leaves it again.
    void register_notifiable();
    void release();

    void on_refresh(t_list_of_nodes *list, t_list_able *item, t_change_kind kind);
    bool claims(t_list_able *item) const;
    void item_removed(t_list_able *item);

signals:
    // A control changed (or the modified mark did): the windows recompute their buttons.
    void changed();

protected:
    void set_editable(bool editable) { m_editable = editable; }
    // The change handler of an editable control: marks the frame modified.
    void mark_modified() { set_modified(true); }

private:
    QPointer<t_list_of_nodes> m_list;
    QPointer<t_list_able> m_item;
    bool m_modified = false;
    bool m_editable = false;
    std::unique_ptr<t_frame_notifiable> m_subscription;
};

// Makes an edit frame of one class; the registry keeps one per frame class name.
using t_edit_frame_factory = std::function<Tfr_listable_edit_base *(QWidget *parent)>;
