#pragma once

#include "model/list_able.h"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class t_picture_view;

// A small frame that previews the item selected in a list (the list names the frame's class).
// The base shows nothing.
class Tfr_listable_item : public QWidget
{
    Q_OBJECT

public:
    explicit Tfr_listable_item(QWidget *parent);

    // Remembers the item (none included) and shows it.
    void set_node(t_list_able *item);
    t_list_able *node() const { return m_node.data(); }

protected:
    virtual void show_node() {}

private:
    QPointer<t_list_able> m_node;
};

// A project template's name under "Summary".
class Tfr_project_template_item : public Tfr_listable_item
{
    Q_OBJECT

public:
    explicit Tfr_project_template_item(QWidget *parent);

protected:
    void show_node() override;

private:
    QLineEdit *e_name = nullptr;
};

// A board's picture, scaled to fill the frame.
class Tfr_board_item : public Tfr_listable_item
{
    Q_OBJECT

public:
    explicit Tfr_board_item(QWidget *parent);

protected:
    void show_node() override;

private:
    t_picture_view *main_Image = nullptr;
};

// A preview frame of the named class in the parent, filling it; none for a class that has no
// preview frame.
Tfr_listable_item *create_preview_frame(const QString &frame_class, QWidget *parent);
