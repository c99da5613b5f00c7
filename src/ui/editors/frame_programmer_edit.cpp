/*
 * Adds a Detail tab to the generic frame, listing one read-only row per flags entry in a
 * programmer's settings: a caption for the memory type, then the flags text. load_item first lets
 * the base fill the Name tab, then rebuilds the list. Saving stays with the base class, so nothing
 * shown on this tab is written back.
 */
#include "frame_programmer_edit.h"

#include "ui/common/named_child.h"

#include "model/catalogue/programmers.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int frame_width = 560;
constexpr int frame_height = 340;
constexpr int memory_type_width = 110;

// Types other than 0, 1 and 2 give an empty caption, so such a row shows only its settings text.
QString memory_caption(int memory_type)
{
    switch (memory_type) {
    case 0:
        return QStringLiteral("Program");
    case 1:
        return QStringLiteral("EEPROM");
    case 2:
        return QStringLiteral("ELF");
    default:
        return {};
    }
}

} // namespace

Tfr_programmer::Tfr_programmer(QWidget *parent)
    : Tfr_generic_edit(parent)
{
    setObjectName(QStringLiteral("fr_programmer"));
    resize(frame_width, frame_height);
    auto *detail = named(new QWidget, "tab_detail");
    auto *layout = new QVBoxLayout(detail);
    lv_prog_flags = named(new QTreeWidget(detail), "lv_prog_flags");
    lv_prog_flags->setHeaderLabels({QStringLiteral("Memory Type"), QStringLiteral("Settings")});
    lv_prog_flags->setColumnWidth(0, memory_type_width);
    lv_prog_flags->header()->setStretchLastSection(true);
    lv_prog_flags->setRootIsDecorated(false);
    lv_prog_flags->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No edit triggers and no root decoration make the tree a flat display list.
    lv_prog_flags->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lv_prog_flags);
    page_control()->addTab(detail, QStringLiteral("Detail"));
}

void Tfr_programmer::load_item()
{
    Tfr_generic_edit::load_item();
    // The list is cleared on every load, so a reload after a refresh does not duplicate rows. A
    // non-programmer item leaves it empty, and settings entries that are not flags objects are
    // skipped.
    lv_prog_flags->clear();
    const auto *programmer = qobject_cast<const t_programmer *>(item());
    const t_list_programmer_flags *settings = programmer ? programmer->settings() : nullptr;
    for (int i = 0; settings && i < settings->count(); ++i) {
        const auto *row = qobject_cast<const t_programmer_flags *>(settings->item(i));
        if (row)
            new QTreeWidgetItem(lv_prog_flags, {memory_caption(row->memory_type()), row->flags()});
    }
}
