/*
 * Implements the build option editors of the target dialog. Tfr_array_editor shows one soap list
 * of named items as rows, with each row storing its array index, and it edits the array in place.
 * Its subclasses use the virtual hooks to narrow which entries show and what happens on add and
 * delete. Tfr_defined_build holds three such editors over the arrays of one defined build, and
 * passes the key of the selected file type to the file options editor. Tfr_target_build_options
 * resolves the target's board and compiler in the catalogue, marks the target modified and not
 * built on any change, and refills the options when a compiler is applied.
 */
#include "frame_build_options.h"

#include "form_option_edit.h"

#include "ui/common/dialog_window.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/report_list.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/build_option_sets.h"
#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/languages.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"
#include "tables/display_text.h"

#include <QFrame>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

template <class T>
std::function<t_soap_named_item &()> appender(t_soap_list *array)
{
    return [array]() -> t_soap_named_item & { return static_cast<T *>(array)->append(); };
}

} // namespace

// ---- Tfr_array_editor ----

Tfr_array_editor::Tfr_array_editor(QWidget *parent, t_texts texts)
    : QWidget(parent)
    , m_texts(std::move(texts))
{
    // The object name comes from the texts the subclass passes, so each editor kind gets its own
    // name.
    setObjectName(QString::fromUtf8(m_texts.name));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tools = named(new QToolBar(this), "tb_tools");
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ac_add = named(tools->addAction(QStringLiteral("Add")), "ac_add");
    ac_replace = named(tools->addAction(QStringLiteral("Replace")), "ac_replace");
    ac_delete = named(tools->addAction(QStringLiteral("Delete")), "ac_delete");
    layout->addWidget(tools);
    lv_entries = named(new t_report_list(QStringLiteral("Name"), this), "lv_entries");
    layout->addWidget(lv_entries, 1);
    connect(ac_add, &QAction::triggered, this, &Tfr_array_editor::add);
    connect(ac_replace, &QAction::triggered, this, &Tfr_array_editor::replace);
    connect(ac_delete, &QAction::triggered, this, &Tfr_array_editor::remove);
    connect(lv_entries, &t_report_list::current_row_changed, this, &Tfr_array_editor::update_actions);
    // A double-click replaces only when Replace is enabled, which means a row with an entry is
    // selected.
    connect(lv_entries, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ac_replace->isEnabled())
            replace();
    });
    // With no array yet, all three actions start disabled.
    update_actions();
}

void Tfr_array_editor::set_array(t_soap_list *array)
{
    // Only the pointer is kept; the array is edited in place and is not owned here.
    m_array = array;
    refill();
}

t_soap_named_item &Tfr_array_editor::entry(int index) const
{
    // The index is a position in the whole array, deleted entries included, not a row number.
    return static_cast<t_soap_named_item &>(m_array->record_at(index));
}

void Tfr_array_editor::refill()
{
    lv_entries->clear();
    // Rows skip deleted and hidden entries, so row numbers and array indexes drift apart, and each
    // row keeps its array index as its data. For example, with entry 1 deleted, array entries 0, 1
    // and 2 give rows 0 and 1 holding indexes 0 and 2.
    for (int i = 0; m_array && i < m_array->length(); ++i) {
        const t_soap_named_item &item = entry(i);
        if (item.is_deleted || !shows(item))
            continue;
        lv_entries->add_row(display_safe_text(item.name), i);
    }
    // Every refill resets the selection to the first row; an earlier selection is not kept.
    if (lv_entries->row_count() > 0)
        lv_entries->set_current_row(0);
    update_actions();
}

void Tfr_array_editor::select_row(int row)
{
    lv_entries->set_current_row(row);
}

t_soap_named_item *Tfr_array_editor::selected_entry() const
{
    const int row = lv_entries->current_row();
    // Maps the current row back to a record through its stored index; returns null with no row or
    // no array.
    return row >= 0 && m_array ? &entry(lv_entries->row_data(row)) : nullptr;
}

void Tfr_array_editor::update_actions()
{
    ac_add->setEnabled(can_add());
    ac_replace->setEnabled(selected_entry() != nullptr);
    ac_delete->setEnabled(selected_entry() != nullptr);
}

// Only the first change is reported. Later edits call nothing, and no method here resets the flag.
void Tfr_array_editor::report_change()
{
    if (m_modified)
        return;
    m_modified = true;
    if (on_changed)
        on_changed();
}

void Tfr_array_editor::add()
{
    if (!can_add())
        return;
    QString text;
    // The edit function starts from an empty text; a false return means cancel and leaves the
    // array untouched.
    if (!m_texts.edit(text))
        return;
    // Grows the array by one and names the new last record. adding lets a subclass fill the
    // record's other fields before the rows are rebuilt.
    const int index = m_array->length();
    m_array->set_length(index + 1);
    t_soap_named_item &item = entry(index);
    item.name = text;
    adding(item);
    refill();
    report_change();
}

void Tfr_array_editor::replace()
{
    t_soap_named_item *item = selected_entry();
    if (!item)
        return;
    // The edit starts from the current name; the record keeps its place and only its name changes.
    QString text = item->name;
    if (!m_texts.edit(text))
        return;
    item->name = text;
    refill();
    report_change();
}

void Tfr_array_editor::remove()
{
    t_soap_named_item *item = selected_entry();
    // Asks with the question text followed by the name; cancel changes nothing.
    if (!item || !ui_services().confirm(m_texts.delete_question + display_safe_text(item->name)))
        return;
    // The record stays in the array with its deleted flag set, so the indexes stored in the other
    // rows stay valid.
    item->is_deleted = true;
    deleting(*item);
    refill();
    report_change();
}

Tfr_array_compiler_include::Tfr_array_compiler_include(QWidget *parent)
    : Tfr_array_editor(parent, {"fr_array_compiler_include", edit_path_dialog, QStringLiteral("Remove directory: \r\n")})
{
}

Tfr_array_defined_file_flag::Tfr_array_defined_file_flag(QWidget *parent)
    : Tfr_array_editor(parent, {"fr_array_defined_file_flag", edit_file_flag_dialog, QStringLiteral("Remove option: \r\n")})
{
    lbl_file_type = named(new QLabel(QStringLiteral("nil"), this), "lbl_file_type");
    lbl_file_type->setTextFormat(Qt::PlainText);
    // Puts the file type label above the toolbar, at the top of the base layout.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, lbl_file_type);
    // Called again because the base constructor's call ran before this class's can_add override
    // took effect, so Add would otherwise follow only the array check.
    update_actions();
}

void Tfr_array_defined_file_flag::set_file_type(const QString &key, const QString &name)
{
    m_file_type_key = key;
    // A null key means no file type: then no entry shows and Add stays disabled. An empty key that
    // is not null still counts as a file type.
    m_has_file_type = !key.isNull();
    lbl_file_type->setText(m_has_file_type ? name : QStringLiteral("nil"));
    refill();
}

QString Tfr_array_defined_file_flag::file_type_caption() const
{
    return lbl_file_type->text();
}

bool Tfr_array_defined_file_flag::shows(const t_soap_named_item &item) const
{
    // Shows only options whose file type key equals the selected key; every entry is read as a
    // defined file flag record.
    return m_has_file_type && static_cast<const t_soap_defined_file_flag &>(item).fk_file_type == m_file_type_key;
}

bool Tfr_array_defined_file_flag::can_add() const
{
    return m_has_file_type && Tfr_array_editor::can_add();
}

void Tfr_array_defined_file_flag::adding(t_soap_named_item &item)
{
    // Ties a new option to the file type shown, so the option appears in the rebuilt list.
    static_cast<t_soap_defined_file_flag &>(item).fk_file_type = m_file_type_key;
}

void Tfr_array_defined_file_flag::deleting(t_soap_named_item &item)
{
    // Besides the deleted flag, the name gets a leading tilde, so -Wall becomes ~-Wall.
    item.name.prepend(QLatin1Char('~'));
}

Tfr_array_link_flag::Tfr_array_link_flag(QWidget *parent)
    : Tfr_array_editor(parent, {"fr_array_link_flag", edit_link_flag_dialog, QStringLiteral("Remove Option: \r\n")})
{
    // The base toolbar is found by its object name, so this lookup depends on the name the base
    // constructor gives it.
    auto *tools = findChild<QToolBar *>(QStringLiteral("tb_tools"));
    tools->addSeparator();
    named(tools->addAction(QStringLiteral("Up"), this, &Tfr_array_link_flag::move_up), "ac_move_up");
    named(tools->addAction(QStringLiteral("Down"), this, &Tfr_array_link_flag::move_down), "ac_move_down");
}

void Tfr_array_link_flag::move_up()
{
    move(-1);
}

void Tfr_array_link_flag::move_down()
{
    move(1);
}

void Tfr_array_link_flag::move(int step)
{
    const int row = lv_entries->current_row();
    const int other = row + step;
    // Beeps when no row is selected or when the move would pass either end; for example, moving
    // row 0 up gives other as -1.
    if (row < 0 || other < 0 || other >= lv_entries->row_count()) {
        ui_services().beep();
        return;
    }
    // The names change places; the records keep theirs.
    t_soap_named_item &here = entry(lv_entries->row_data(row));
    t_soap_named_item &there = entry(lv_entries->row_data(other));
    // The rows show a new order while each record keeps its index and its other fields. Hidden or
    // deleted records lying between the two rows are not touched.
    std::swap(here.name, there.name);
    report_change();
    // The moved row is selected after the refill, because refill resets the selection to row 0.
    refill();
    select_row(other);
}

// ---- Tfr_defined_build ----

Tfr_defined_build::Tfr_defined_build(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_defined_build"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *pages = named(new QTabWidget(this), "pc_defined_build");
    auto *compiler_pages = new QTabWidget(pages);
    auto *flags_page = new QSplitter(compiler_pages);
    auto *gb_file_types = named(new QGroupBox(QStringLiteral("File Types"), flags_page), "gb_file_types");
    lv_file_types = named(new QListWidget(gb_file_types), "lv_file_types");
    (new QVBoxLayout(gb_file_types))->addWidget(lv_file_types);
    auto *gb_options = named(new QGroupBox(QStringLiteral("File Options"), flags_page), "gb_file_options");
    m_file_flags = new Tfr_array_defined_file_flag(gb_options);
    (new QVBoxLayout(gb_options))->addWidget(m_file_flags);
    flags_page->addWidget(gb_file_types);
    flags_page->addWidget(gb_options);
    compiler_pages->addTab(flags_page, QStringLiteral("Compiler Flags"));
    pages->addTab(compiler_pages, QStringLiteral("Compiler Settings"));
    m_link_flags = new Tfr_array_link_flag(pages);
    pages->addTab(m_link_flags, QStringLiteral("Linker Settings"));
    auto *folder_pages = new QTabWidget(pages);
    m_compiler_includes = new Tfr_array_compiler_include(folder_pages);
    folder_pages->addTab(m_compiler_includes, QStringLiteral("Compiler"));
    pages->addTab(folder_pages, QStringLiteral("Search Directories"));
    layout->addWidget(pages);

    // Each editor reports only its own first change, so changed runs at most once per editor.
    for (Tfr_array_editor *editor : {static_cast<Tfr_array_editor *>(m_file_flags),
                                     static_cast<Tfr_array_editor *>(m_link_flags),
                                     static_cast<Tfr_array_editor *>(m_compiler_includes)})
        editor->on_changed = [this] { changed(); };
    // Selecting a file type passes its key to the file options editor.
    connect(lv_file_types, &QListWidget::currentRowChanged, this, &Tfr_defined_build::file_type_selected);
}

void Tfr_defined_build::changed()
{
    m_modified = true;
    if (on_changed)
        on_changed();
}

void Tfr_defined_build::set_defined_build(t_soap_defined_build *defined_build)
{
    m_defined_build = defined_build;
    // A null build gives every editor a null array, which empties the lists and disables Add.
    m_file_flags->set_array(defined_build ? defined_build->array_defined_file_flag.get() : nullptr);
    m_link_flags->set_array(defined_build ? defined_build->array_link_option.get() : nullptr);
    m_compiler_includes->set_array(defined_build ? defined_build->array_compiler_include.get() : nullptr);
    // Applies the current file type again, so the file options list is rebuilt over the new array.
    file_type_selected();
}

void Tfr_defined_build::set_file_types(t_computer_language *language)
{
    // The same language with rows already listed keeps the list and its selection; a language
    // without file types is listed again on every call.
    if (language == m_language && lv_file_types->count() > 0)
        return;
    m_language = language;
    lv_file_types->clear();
    for (int i = 0; language && i < language->file_types()->count(); ++i) {
        t_list_able *type = language->file_types()->item(i);
        auto *row = new QListWidgetItem(display_safe_text(type->name()), lv_file_types);
        // The row keeps the file type's key, which file_type_selected passes on as the filter.
        row->setData(Qt::UserRole, type->key());
    }
    if (lv_file_types->count() > 0)
        lv_file_types->setCurrentRow(0);
    file_type_selected();
}

void Tfr_defined_build::file_type_selected()
{
    const QListWidgetItem *row = lv_file_types->currentItem();
    // With no selected row a null key is passed, so the file options editor shows nothing and
    // cannot add.
    if (row)
        m_file_flags->set_file_type(row->data(Qt::UserRole).toString(), row->text());
    else
        m_file_flags->set_file_type(QString(), QString());
}

// ---- Tfr_target_build_options ----

Tfr_target_build_options::Tfr_target_build_options(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fr_target_build_options"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *gb_compiler = named(new QGroupBox(QStringLiteral("Selected Compiler"), this), "gb_selected_compiler");
    auto *row = new QHBoxLayout(gb_compiler);
    e_compiler = named(new QLineEdit(gb_compiler), "e_compiler");
    e_compiler->setReadOnly(true);
    row->addWidget(e_compiler, 1);
    ac_change_compiler = named(new QAction(QStringLiteral("Change Compiler"), this), "ac_change_compiler");
    auto *button = named(new QToolButton(gb_compiler), "btn_change_compiler");
    button->setDefaultAction(ac_change_compiler);
    row->addWidget(button);
    layout->addWidget(gb_compiler);
    auto *gb_options = named(new QGroupBox(QStringLiteral("Options"), this), "gb_options");
    m_defined_build = new Tfr_defined_build(gb_options);
    (new QVBoxLayout(gb_options))->addWidget(m_defined_build);
    layout->addWidget(gb_options, 1);
    connect(ac_change_compiler, &QAction::triggered, this, &Tfr_target_build_options::change_compiler);
}

void Tfr_target_build_options::set_request(const t_build_options_request &request)
{
    // All state is taken again from the request. Board and compiler are looked up by the keys
    // stored in the target, and stay null when the catalogue lacks them or holds another type.
    m_target = request.target;
    m_catalogue = request.catalogue;
    m_on_changed = request.on_changed;
    m_board = nullptr;
    m_compiler = nullptr;
    if (m_catalogue && m_target) {
        m_board = qobject_cast<t_board *>(m_catalogue->boards()->find_key(m_target->object_field_board->key));
        m_compiler = qobject_cast<t_compiler *>(m_catalogue->compilers()->find_key(m_target->object_field_compiler->key));
    }
    // Changing the compiler needs the board, because the board's architecture lists the compilers.
    ac_change_compiler->setEnabled(m_board != nullptr);
    show_compiler();
    // Any change in the build options marks the target modified and not built, then notifies the
    // request's callback.
    m_defined_build->on_changed = [this] {
        if (m_target) {
            m_target->is_modified = true;
            m_target->is_built_ok = false;
        }
        if (m_on_changed)
            m_on_changed();
    };
    m_defined_build->set_file_types(request.language);
    m_defined_build->set_defined_build(m_target ? m_target->defined_build.get() : nullptr);
}

void Tfr_target_build_options::show_compiler()
{
    e_compiler->setText(m_compiler ? display_safe_text(m_compiler->name()) : QString());
}

void Tfr_target_build_options::change_compiler()
{
    t_environment *architecture = m_board ? m_board->architecture() : nullptr;
    // The compilers are the sub node named "compilers" of the board's architecture. Without a
    // board, an architecture or that node, nothing happens.
    auto *compilers = architecture ? qobject_cast<t_node_able *>(architecture->subs()->find_by_name(QStringLiteral("compilers")))
                                   : nullptr;
    if (!compilers)
        return;
    t_chosen_items chosen;
    // The current compiler is passed as the preselected choice.
    chosen.selected = const_cast<t_compiler *>(m_compiler);
    if (!ui_services().choose_from_list(compilers, chosen))
        return;
    // A choice that is not a compiler is ignored.
    if (const auto *compiler = qobject_cast<const t_compiler *>(chosen.selected))
        apply_compiler(*compiler);
}

bool Tfr_target_build_options::apply_compiler(const t_compiler &compiler)
{
    // Returns false without a target or board, and for the compiler already in use, so choosing
    // the same compiler keeps the edited options.
    if (!m_target || !m_board || &compiler == m_compiler)
        return false;
    const t_file_flag_define *build_data = find_board_build_data(*m_board, &compiler);
    // With no build data for this board and compiler, the user is told and the target is left
    // unchanged.
    if (!build_data) {
        ui_services().show_information(QStringLiteral("No build data defined"));
        return false;
    }
    // Overwrites the target's build options with the catalogue data for the board, then stores the
    // compiler's key and name.
    build_data->fill_defined_build(*m_target->defined_build, *m_board);
    m_target->object_field_compiler->key = compiler.key();
    m_target->object_field_compiler->name = compiler.name();
    m_compiler = &compiler;
    show_compiler();
    // Points the editors at the refilled build, then reports the change through the on_changed set
    // in set_request, which marks the target modified.
    m_defined_build->set_defined_build(m_target->defined_build.get());
    m_defined_build->on_changed();
    return true;
}
