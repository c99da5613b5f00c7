/*
 * Preview frames that each show one list item. set_node stores the item behind a guarded pointer
 * and then calls the virtual show_node, which each subclass overrides to fill its own widgets.
 * create_preview_frame builds the subclass whose class name it is given.
 */
#include "frame_listable_item.h"

#include "ui/common/fill_parent.h"
#include "ui/common/named_child.h"
#include "ui/common/picture_view.h"

#include "model/catalogue/hardware.h"
#include "tables/display_text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

Tfr_listable_item::Tfr_listable_item(QWidget *parent)
    : QWidget(parent)
{
    fill_parent(this);
}

void Tfr_listable_item::set_node(t_list_able *item)
{
    m_node = item;
    show_node();
}

Tfr_project_template_item::Tfr_project_template_item(QWidget *parent)
    : Tfr_listable_item(parent)
{
    setObjectName(QStringLiteral("fr_project_template_item"));
    auto *layout = new QVBoxLayout(this);
    auto *summary = new QGroupBox(QStringLiteral("Summary"), this);
    auto *summary_layout = new QVBoxLayout(summary);
    e_name = named(new QLineEdit(summary), "e_name");
    e_name->setReadOnly(true);
    summary_layout->addWidget(e_name);
    layout->addWidget(summary);
    layout->addStretch();
}

void Tfr_project_template_item::show_node()
{
    // A null item leaves the last name in the box.
    if (node())
        e_name->setText(display_safe_text(node()->name()));
    update();
}

Tfr_board_item::Tfr_board_item(QWidget *parent)
    : Tfr_listable_item(parent)
{
    setObjectName(QStringLiteral("fr_board_item"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    main_Image = named(new t_picture_view(this), "main_Image");
    layout->addWidget(main_Image);
}

void Tfr_board_item::show_node()
{
    const auto *board = qobject_cast<const t_board *>(node());
    // A null item clears the picture; an item that is not a board leaves the last picture showing.
    if (!node())
        main_Image->clear();
    else if (board)
        main_Image->set_picture(board->picture());
    update();
}

Tfr_listable_item *create_preview_frame(const QString &frame_class, QWidget *parent)
{
    if (frame_class == QLatin1String("Tfr_project_template_item"))
        return new Tfr_project_template_item(parent);
    if (frame_class == QLatin1String("Tfr_board_item"))
        return new Tfr_board_item(parent);
    // Any other name yields null, and the caller gets no preview frame.
    return nullptr;
}
