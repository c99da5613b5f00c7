/*
 * Builds the Save As and Select File dialogs, which browse a server folder tree through
 * Tfr_tree_and_list, and the name-and-type frame that Save As places in the browser's host panel.
 * Both dialogs wire the browser's events to update_ok, which enables or disables the OK action;
 * the OK button triggers that action, and the dialog accepts only while it is enabled. Callers
 * make a dialog, call execute with a starting path and then read the chosen names.
 * server_file_name builds those names from the selected folder's tree path and a file name. Each
 * destructor calls the browser's done.
 */
#include "form_server_file_dialogs.h"

#include "frame_class_tree.h"
#include "frame_tree_and_list.h"
#include "ui/common/form_style.h"
#include "ui/common/guarded_call.h"
#include "ui/common/modal_buttons.h"
#include "ui/common/named_child.h"
#include "ui/common/window_placement.h"

#include "model/base_document.h"
#include "server/directory_class.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// The fixed height given to the panel that holds the name frame.
constexpr int name_frame_height = 135;
// "\my_folders\": what a tree path rooted at an account's folders begins with.
constexpr int root_prefix_length = 12;

QString last_part(const QString &path)
{
    // The later of the two separators wins; with neither, -1 + 1 = 0 returns the whole path.
    // Example: \my_folders\docs\a.txt gives a.txt.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

// The OK/Cancel row at the bottom of a dialog; OK follows its action's enabled state.
void add_ok_cancel(QDialog *dialog, QVBoxLayout *layout, QAction *&ac_ok, QPushButton *&ok, QPushButton *&cancel)
{
    auto *bottom = new QFrame(dialog);
    auto *buttons = new QWidget(bottom);
    ac_ok = named(new QAction(QStringLiteral("OK"), dialog), "ac_ok");
    ok = named(new QPushButton(QStringLiteral("OK"), buttons), "btnOk");
    ok->setDefault(true);
    cancel = named(new QPushButton(QStringLiteral("Cancel"), buttons), "btnCancel");
    // The button only triggers ac_ok, and the accept check sits in the triggered handler, so
    // triggering OK while it is disabled does nothing, whatever the source of the trigger.
    QObject::connect(ok, &QPushButton::clicked, ac_ok, &QAction::trigger);
    // The lambda copies the pointer now stored in ac_ok, so ac_ok must be set before this connect,
    // as it is above.
    QObject::connect(ac_ok, &QAction::triggered, dialog, [dialog, ac_ok] {
        if (ac_ok->isEnabled())
            dialog->accept();
    });
    QObject::connect(ac_ok, &QAction::changed, ok, [ok, ac_ok] { ok->setEnabled(ac_ok->isEnabled()); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    arrange_modal_buttons(ok, cancel, buttons);
    layout->addWidget(bottom);
}

} // namespace

QString server_file_name(const QString &folder_tree_path, const QString &name)
{
    const QString folder = folder_tree_path.mid(root_prefix_length);
    return folder.isEmpty() ? name : folder + QLatin1Char('\\') + name;
}

Tfr_filename_and_type_selection::Tfr_filename_and_type_selection(QWidget *parent,
                                                                 std::function<void(const QString &mask)> type_event)
    : QWidget(parent)
    , m_on_type_changed(std::move(type_event))
{
    setObjectName(QStringLiteral("fr_filename_and_type_selection"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *name_group = new QGroupBox(QStringLiteral("Filename"), this);
    auto *name_form = new QFormLayout(name_group);
    e_file_name = named(new QLineEdit(name_group), "e_file_name");
    name_form->addRow(QStringLiteral("File name:"), e_file_name);
    lbl_debug = named(new QLabel(name_group), "lbl_debug");
    lbl_debug1 = named(new QLabel(name_group), "lbl_debug1");
    lbl_debug->setTextFormat(Qt::PlainText); // server paths and names
    lbl_debug1->setTextFormat(Qt::PlainText);
    name_form->addRow(lbl_debug);
    name_form->addRow(lbl_debug1);
    layout->addWidget(name_group, 1);

    gb_file_type = named(new QGroupBox(QStringLiteral("File Type"), this), "gb_file_type");
    auto *type_form = new QFormLayout(gb_file_type);
    fltProject = named(new QComboBox(gb_file_type), "fltProject");
    type_form->addRow(QStringLiteral("File type: "), fltProject);
    cb_read_only = named(new QCheckBox(QStringLiteral("Open as &read-only"), gb_file_type), "cb_read_only");
    type_form->addRow(cb_read_only);
    gb_file_type->hide();
    layout->addWidget(gb_file_type);
    // The mask is the picked item's data. lbl_debug shows the mask first, and then the type event
    // receives it when one is set.
    connect(fltProject, &QComboBox::activated, this, [this](int index) {
        const QString mask = index >= 0 ? fltProject->itemData(index).toString() : fltProject->currentText();
        lbl_debug->setText(mask);
        if (m_on_type_changed)
            m_on_type_changed(mask);
    });
}

void Tfr_filename_and_type_selection::show_start(const QString &path, const QString &file_name)
{
    // The result is read from the edit box only; the two labels show the starting path and name as
    // plain text.
    e_file_name->setText(file_name);
    lbl_debug->setText(path);
    lbl_debug1->setText(file_name);
}

Tfr_filename_and_type_selection *create_filename_and_type_selection(QWidget *parent,
                                                                     std::function<void(const QString &mask)> type_event)
{
    auto *frame = new Tfr_filename_and_type_selection(parent, std::move(type_event));
    // A parent with no layout gets a zero-margin vertical one so the frame fills it; the parent
    // must not be null.
    if (!parent->layout()) {
        auto *fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(frame);
    // The parent's height is fixed at name_frame_height, whatever size the frame asks for.
    parent->setFixedHeight(name_frame_height);
    return frame;
}

Tfrm_save_as_dlg::Tfrm_save_as_dlg(t_list_able *root)
    : m_root(root)
{
    setObjectName(QStringLiteral("frm_save_as_dlg"));
    setWindowTitle(QStringLiteral("Save As"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(905, 529);
    keep_on_screen(this);
    auto *layout = new QVBoxLayout(this);
    auto *centre = new QWidget(this);
    layout->addWidget(centre, 1);
    // ac_ok must exist before the browser's events are wired below, because each of them runs
    // update_ok.
    add_ok_cancel(this, layout, ac_ok, btnOk, btnCancel);
    m_browser = new Tfr_tree_and_list(centre);
    m_browser->host_panel()->show();
    // The type event does nothing here; the frame's type box stays hidden in any case.
    m_name_frame = create_filename_and_type_selection(m_browser->host_panel(), [](const QString &) {});
    m_browser->set_on_list_select([](t_list_able *) {});
    // on_select is set only after m_name_frame exists, because update_ok reads its edit box.
    m_browser->on_select = [this](t_list_able *) { update_ok(); };
    connect(m_name_frame->file_name_edit(), &QLineEdit::textChanged, this, [this] { update_ok(); });
    // The root is set after the events are wired; update_ok then runs once more to cover a tree
    // that selected nothing.
    m_browser->set_root(root);
    apply_form_style(this, 2);
    update_ok();
}

Tfrm_save_as_dlg::~Tfrm_save_as_dlg()
{
    m_browser->done();
}

bool Tfrm_save_as_dlg::ok_enabled() const
{
    // OK needs a selected folder that is a t_directory and a name that folder reports as free;
    // when the project_name_is_new check is set, it must approve the name too. Whether an empty
    // name is allowed is left to name_is_free.
    const auto *folder = qobject_cast<const t_directory *>(m_browser->tree()->get_selected_directory());
    const QString name = m_name_frame->file_name_edit()->text();
    return folder && folder->name_is_free(name) && (!project_name_is_new || project_name_is_new(name));
}

void Tfrm_save_as_dlg::update_ok()
{
    ac_ok->setEnabled(ok_enabled());
}

bool Tfrm_save_as_dlg::execute(const QString &initial_path)
{
    m_browser->goto_path(initial_path);
    // The name box starts with the last part of the path: for \my_folders\docs\a.txt that is
    // a.txt.
    m_name_frame->show_start(initial_path, last_part(initial_path));
    update_ok();
    return exec() == QDialog::Accepted;
}

QString Tfrm_save_as_dlg::get_filename() const
{
    return server_file_name(m_browser->tree()->get_selected_path(), m_name_frame->file_name_edit()->text());
}

void Tfrm_save_as_dlg::refresh_folder()
{
    // The folder is reset and refreshed, and OK is checked again because its names may now differ.
    if (t_base_directory *folder = m_browser->tree()->get_selected_directory())
        folder->reset_and_refresh();
    update_ok();
}

Tfrm_select_file_dlg::Tfrm_select_file_dlg(t_list_able *root)
    : m_root(root)
{
    setObjectName(QStringLiteral("frm_select_file_dlg"));
    setWindowTitle(QStringLiteral("Select File"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(895, 498);
    keep_on_screen(this);
    auto *layout = new QVBoxLayout(this);
    auto *centre = new QWidget(this);
    layout->addWidget(centre, 1);
    StatusBar1 = named(new QStatusBar(this), "StatusBar1");
    layout->addWidget(StatusBar1);
    add_ok_cancel(this, layout, ac_ok, btnOk, btnCancel);
    m_browser = new Tfr_tree_and_list(centre);
    // A list pick and a tree pick both recheck OK; a tree pick also shows the browser's path in
    // the status bar.
    m_browser->set_on_list_select([this](t_list_able *) { update_ok(); });
    m_browser->on_select = [this](t_list_able *) {
        StatusBar1->showMessage(m_browser->get_path());
        update_ok();
    };
    m_browser->on_open = [this](t_list_able *object) {
        // A double click or Enter on a document accepts it, once the dialog is up.
        if (isVisible() && qobject_cast<t_base_document *>(object))
            ac_ok->trigger();
    };
    m_browser->set_root(root);
    apply_form_style(this, 2);
    update_ok();
}

Tfrm_select_file_dlg::~Tfrm_select_file_dlg()
{
    m_browser->done();
}

bool Tfrm_select_file_dlg::ok_enabled() const
{
    // OK is enabled only when the list's selected object is a document; folders do not count.
    return qobject_cast<t_base_document *>(m_browser->get_selected_list_object()) != nullptr;
}

void Tfrm_select_file_dlg::update_ok()
{
    ac_ok->setEnabled(ok_enabled());
}

bool Tfrm_select_file_dlg::execute(const QString &initial_path)
{
    m_browser->goto_path(initial_path);
    update_ok();
    return exec() == QDialog::Accepted;
}

std::vector<t_list_able *> Tfrm_select_file_dlg::selected_documents() const
{
    std::vector<t_list_able *> documents;
    // Only documents are kept, in selection order, so the indices below count documents only: with
    // a folder and two documents selected, the count is 2.
    for (int i = 0; i < m_browser->get_selected_count(); ++i) {
        t_list_able *selected = m_browser->get_selected_list_item(i);
        if (qobject_cast<t_base_document *>(selected))
            documents.push_back(selected);
    }
    return documents;
}

int Tfrm_select_file_dlg::get_selected_count() const
{
    return int(selected_documents().size());
}

QString Tfrm_select_file_dlg::get_selected_filename(int index) const
{
    const std::vector<t_list_able *> documents = selected_documents();
    // An index out of range gives an empty name; the document list is rebuilt on each call.
    if (index < 0 || index >= int(documents.size()))
        return {};
    // Every name is joined to the tree's selected folder path.
    return server_file_name(m_browser->tree()->get_selected_path(), documents.at(size_t(index))->name());
}

std::unique_ptr<Tfrm_save_as_dlg> create_save_as_dlg(t_list_able *root)
{
    // The caller owns the dialog, and its destructor calls the browser's done.
    return std::make_unique<Tfrm_save_as_dlg>(root);
}

std::unique_ptr<Tfrm_select_file_dlg> create_select_file_dlg(t_list_able *root)
{
    return std::make_unique<Tfrm_select_file_dlg>(root);
}
