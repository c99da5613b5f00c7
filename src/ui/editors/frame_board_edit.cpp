/*
 * Builds the edit frame for board items on top of the generic edit frame. A Detail tab holds the
 * field-data group, an architecture row and Device, Bootloader and Programmer rows, each a button
 * beside a read-only name; an Image tab shows the board's picture. load_item() fills these when
 * the item is a t_board and keeps the board for the buttons, which open the linked item's own
 * editor. prepare() adds the field values to the group once, and load_item() points them at the
 * board.
 */
#include "frame_board_edit.h"

#include "frame_board_image.h"
#include "ui/common/image_list.h"
#include "ui/common/named_child.h"
#include "ui/common/picture_view.h"
#include "tables/display_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The frame's starting size; the viewer window takes its own size from the frame's.
constexpr int frame_width = 560;
constexpr int frame_height = 480;

// Opens the linked item's own editor; nothing when the board has none.
void show_editor_of(t_list_able *linked)
{
    if (linked)
        linked->show_editor();
}

} // namespace

Tfr_board_edit::Tfr_board_edit(QWidget *parent)
    : Tfr_generic_edit(parent)
{
    setObjectName(QStringLiteral("fr_board_edit"));
    resize(frame_width, frame_height);

    auto *detail = named(new QWidget, "tab_detail");
    auto *detail_layout = new QVBoxLayout(detail);
    gb_fields = named(new QGroupBox(QStringLiteral("Field Data"), detail), "gb_fields");
    // An empty layout for the field group; prepare() hands the group to
    // create_fr_board_field_values.
    new QVBoxLayout(gb_fields);
    detail_layout->addWidget(gb_fields, 1);

    auto *pnl_architecture = named(new QWidget(detail), "pnl_architecture");
    auto *architecture_row = new QHBoxLayout(pnl_architecture);
    architecture_row->setContentsMargins(0, 0, 0, 0);
    sb_environment = named(new QPushButton(QStringLiteral("View Architecture Settings"), pnl_architecture),
                           "sb_environment");
    e_environment_name = named(new QLineEdit(pnl_architecture), "e_environment_name");
    set_edit_read_only(e_environment_name, true);
    architecture_row->addWidget(sb_environment);
    architecture_row->addWidget(e_environment_name, 1);
    detail_layout->addWidget(pnl_architecture);

    auto *properties = named(new QGroupBox(QStringLiteral("Properties"), detail), "gb_properties");
    auto *rows = new QGridLayout(properties);
    // Each row is a button in column 0 and a read-only name in column 1, which takes the spare
    // width.
    const auto add_row = [&](int row, const char *caption, const char *button_name, const char *edit_name,
                             QPushButton *&button, QLineEdit *&edit) {
        button = named(new QPushButton(QString::fromLatin1(caption), properties), button_name);
        edit = named(new QLineEdit(properties), edit_name);
        set_edit_read_only(edit, true);
        rows->addWidget(button, row, 0);
        rows->addWidget(edit, row, 1);
    };
    add_row(0, "Device", "sb_device", "e_device_name", sb_device, e_device_name);
    add_row(1, "Bootloader", "sb_bootloader", "e_bootloader", sb_bootloader, e_bootloader);
    add_row(2, "Programmer", "sb_programmer", "e_programmer", sb_programmer, e_programmer);
    rows->setColumnStretch(1, 1);
    detail_layout->addWidget(properties);
    page_control()->addTab(detail, QStringLiteral("Detail"));

    auto *tab_image = named(new QWidget, "tab_image");
    auto *image_layout = new QVBoxLayout(tab_image);
    Image1 = named(new t_picture_view(tab_image), "Image1");
    image_layout->addWidget(Image1);
    page_control()->addTab(tab_image, QStringLiteral("Image"));

    // The lambdas read m_board at click time, so before a board is loaded every button does
    // nothing.
    connect(sb_device, &QPushButton::clicked, this, [this] { show_editor_of(m_board ? m_board->device() : nullptr); });
    connect(sb_bootloader, &QPushButton::clicked, this,
            [this] { show_editor_of(m_board ? m_board->bootloader() : nullptr); });
    connect(sb_programmer, &QPushButton::clicked, this,
            [this] { show_editor_of(m_board ? m_board->programmer() : nullptr); });
    connect(sb_environment, &QPushButton::clicked, this,
            [this] { show_editor_of(m_board ? m_board->architecture() : nullptr); });
}

void Tfr_board_edit::prepare()
{
    Tfr_generic_edit::prepare();
    // Made only once: a repeated prepare() keeps the existing field values.
    if (!m_field_values)
        m_field_values = create_fr_board_field_values(gb_fields);
}

void Tfr_board_edit::load_item()
{
    Tfr_generic_edit::load_item();
    // Null when the item is not a board; then nothing below runs and the names shown stay as they
    // were.
    m_board = qobject_cast<t_board *>(item());
    if (!m_board)
        return;
    Image1->set_picture(m_board->picture());
    e_bootloader->setText(m_board->bootloader() ? display_safe_text(m_board->bootloader()->name()) : QString());
    e_programmer->setText(m_board->programmer() ? display_safe_text(m_board->programmer()->name()) : QString());
    const t_environment *architecture = m_board->architecture();
    e_environment_name->setText(architecture ? display_safe_text(architecture->name()) : QString());
    // Only the architecture button is disabled when there is no link; the device button loses its
    // icon instead.
    sb_environment->setEnabled(architecture != nullptr);
    m_device = m_board->device();
    e_device_name->setText(m_device ? display_safe_text(m_device->name()) : QString());
    sb_device->setIcon(m_device ? image_list_icon(m_device->image_index()) : QIcon());
    // Before prepare() there are no field values to point at the board.
    if (m_field_values)
        m_field_values->set_node(m_board);
}
