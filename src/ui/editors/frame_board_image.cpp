/*
 * Builds two catalogue widgets. The first is a read-only two-column list of a board's field
 * values, filled by set_node. The second is a picture frame showing a board's picture and the
 * names of its device's manufacturer, family and device. That frame is filled by show_board, or by
 * show_board_by_key, which looks the key up in the catalogue's board list and clears the frame on
 * any miss. Clearing, and a board without a picture, both show a one-pixel white image made in the
 * constructor, and a double click opens the shown board's editor.
 */
#include "frame_board_image.h"

#include "ui/common/fill_parent.h"
#include "ui/common/named_child.h"
#include "ui/common/picture_view.h"

#include "model/catalogue/hardware_lists.h"
#include "tables/display_text.h"
#include "tables/quorbix_error.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Pixel width of the "Fieldname" column; the "Value" column takes the rest because the last
// section stretches.
constexpr int field_name_width = 200;

} // namespace

Tfr_board_field_values::Tfr_board_field_values(QWidget *owner)
    : QWidget(owner)
{
    setObjectName(QStringLiteral("fr_board_field_values"));
    fill_parent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lv_board_fields1 = named(new QTreeWidget(this), "lv_board_fields1");
    lv_board_fields1->setHeaderLabels({QStringLiteral("Fieldname"), QStringLiteral("Value")});
    lv_board_fields1->setColumnWidth(0, field_name_width);
    lv_board_fields1->header()->setStretchLastSection(true);
    lv_board_fields1->setRootIsDecorated(false);
    lv_board_fields1->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv_board_fields1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lv_board_fields1);
}

void Tfr_board_field_values::set_node(t_board *board)
{
    // Skips the rebuild when the same board comes again. For no board the list must also be empty:
    // once a shown board is deleted, the QPointer m_board reads null, so null == null alone would
    // leave the deleted board's rows on screen. With rows present the list is cleared instead.
    if (board == m_board && (board || lv_board_fields1->topLevelItemCount() == 0))
        return;
    m_board = board;
    lv_board_fields1->clear(); // a new board's rows replace the old ones
    // A null board, or a board without a field value list, leaves the table empty; the loop tests
    // values on every pass.
    const t_list_of_nodes *values = board ? board->field_values() : nullptr;
    for (int i = 0; values && i < values->count(); ++i) {
        const t_list_able *entry = values->item(i);
        auto *row =
            new QTreeWidgetItem(lv_board_fields1, {display_safe_text(entry->key()), display_safe_text(entry->name())});
        // Each row keeps a guarded pointer to its entry under Qt::UserRole in column 0, which
        // reads null once the entry is deleted.
        row->setData(0, Qt::UserRole, QVariant::fromValue(QPointer<t_list_able>(values->item(i))));
    }
}

Tfr_board_field_values *create_fr_board_field_values(QWidget *owner)
{
    return new Tfr_board_field_values(owner);
}

// catalogue may be null (the header defaults it), and then show_board_by_key always clears the
// frame.
Tfr_board_image::Tfr_board_image(QWidget *parent, t_installed_data *catalogue)
    : QWidget(parent)
    , m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("fr_board_image"));
    fill_parent(this);
    // Auto fill must be on for the white Window colour set below to be painted behind the picture.
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *lowered = new QFrame(this);
    lowered->setFrameShape(QFrame::Panel);
    lowered->setFrameShadow(QFrame::Sunken);
    auto *lowered_layout = new QVBoxLayout(lowered);
    lowered_layout->setContentsMargins(1, 1, 1, 1);
    main_Image = named(new t_picture_view(lowered), "main_Image");
    lowered_layout->addWidget(main_Image);
    layout->addWidget(lowered, 1);
    // m_board is a QPointer, so this checks for both no board shown and a board deleted since; in
    // either case the double click does nothing.
    connect(main_Image, &t_picture_view::double_clicked, this, [this] {
        if (m_board)
            m_board->show_editor();
    });

    pnl_labels = named(new QWidget(this), "pnl_labels");
    auto *labels = new QHBoxLayout(pnl_labels);
    l_manufacturer = named(new QLabel(QStringLiteral("mfr"), pnl_labels), "l_manufacturer");
    l_family = named(new QLabel(QStringLiteral("family"), pnl_labels), "l_family");
    l_device = named(new QLabel(QStringLiteral("device"), pnl_labels), "l_device");
    for (QLabel *name : {l_manufacturer, l_family, l_device})
        name->setTextFormat(Qt::PlainText); // catalogue names, as the server wrote them
    labels->addWidget(l_manufacturer);
    labels->addWidget(l_family);
    labels->addWidget(l_device);
    // The labels panel is hidden. The three labels still hold their text for the *_text accessors,
    // with the placeholders "mfr", "family" and "device" until the first show_board or clear.
    pnl_labels->hide();
    layout->addWidget(pnl_labels);

    // One white pixel, the picture for no board or a board without a picture; setting it here
    // makes the view start blank.
    img_blank = QImage(1, 1, QImage::Format_RGB32);
    img_blank.fill(Qt::white);
    main_Image->set_picture(img_blank);
}

const QImage &Tfr_board_image::picture() const
{
    return main_Image->picture();
}

QString Tfr_board_image::manufacturer_text() const
{
    return l_manufacturer->text();
}

QString Tfr_board_image::family_text() const
{
    return l_family->text();
}

QString Tfr_board_image::device_text() const
{
    return l_device->text();
}

void Tfr_board_image::show_board(t_board *board)
{
    // A null board goes through clear, so m_board, picture and labels all reset together.
    if (!board) {
        clear();
        return;
    }
    m_board = board;
    // A board without a picture shows the blank one, not the last board's.
    main_Image->set_picture(board->picture().isNull() ? img_blank : board->picture());
    // Walks device, then family, then manufacturer, stopping at the first null. A board whose
    // device has no family shows the device name and leaves the family and manufacturer labels
    // empty.
    const t_device *device = board->device();
    const t_family *family = device ? device->family() : nullptr;
    const t_manufacturer *manufacturer = family ? family->manufacturer() : nullptr;
    l_manufacturer->setText(manufacturer ? display_safe_text(manufacturer->name()) : QString());
    l_family->setText(family ? display_safe_text(family->name()) : QString());
    l_device->setText(device ? display_safe_text(device->name()) : QString());
}

void Tfr_board_image::show_board_by_key(const QString &key)
{
    // No catalogue, a catalogue without a board list, a key for which find_by_key throws t_error,
    // or a found object that is not a t_board (qobject_cast gives null) all leave board null, so
    // show_board clears the frame.
    t_board *board = nullptr;
    if (m_catalogue && m_catalogue->boards()) {
        try {
            board = qobject_cast<t_board *>(m_catalogue->boards()->find_by_key(key));
        } catch (const t_error &) {
            board = nullptr; // the list has reported the miss
        }
    }
    show_board(board);
}

void Tfr_board_image::clear()
{
    // Resets to the state the constructor ends in, except that the labels become empty rather than
    // their placeholders.
    m_board = nullptr;
    main_Image->set_picture(img_blank);
    l_manufacturer->clear();
    l_family->clear();
    l_device->clear();
}

Tfr_board_image *create_board_image(QWidget *parent)
{
    // No catalogue is given, so show_board_by_key on this frame always clears it.
    return new Tfr_board_image(parent);
}

Tfr_board_image *create_board_image_with_catalogue(QWidget *parent, t_installed_data *catalogue)
{
    return new Tfr_board_image(parent, catalogue);
}
