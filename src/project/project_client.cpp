#include "project_client.h"

#include "project_busy_guard.h"
#include "project_paths.h"
#include "project_records_merge.h"
#include "project_title.h"
#include "project_window_factory.h"
#include "source_display_name.h"

#include "model/base_app.h"
#include "model/catalogue/language_lists.h"
#include "model/catalogue/languages.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/nuvel.h"
#include "server/client_installed_data_class.h"
#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/root_account_class.h"
#include "server/server_class.h"

#include <exception>

namespace {

QString failure_text(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

t_project_client::t_project_client(t_document &document)
    : m_owner_document(&document)
    , m_project_message(std::make_unique<t_soap_project_message>())
{}

t_project_client::~t_project_client()
{
    // The document is open for as long as its project is.
    if (m_owner_document)
        m_owner_document->is_open = false;
}

std::unique_ptr<t_project_client> t_project_client::create_for_document(t_document &document)
{
    std::unique_ptr<t_project_client> project(new t_project_client(document));
    project->project_header->name = document.server_path();
    if (t_root_account *account = project->root_account()) {
        project->m_project_message->name = account->session()->name;
        project->m_file_dialog = ui_services().create_select_file_dialog(account->my_folders());
    }
    return project;
}

void t_project_client::set_language()
{
    const t_installed_data *catalogue = get_catalogue();
    if (!catalogue)
        return;
    m_language = qobject_cast<t_computer_language *>(
        catalogue->computer_languages()->find_key(project_header->object_field_computer_language->key));
}

t_project_client *t_project_client::open_window(std::unique_ptr<t_project_client> project)
{
    // What the server read may lack parts; the project and its window read them all. A project
    // just read is not modified, whatever mark was saved with it.
    fill_missing_parts(*project);
    project->project_header->is_modified = false;
    t_root_account *account = project->root_account();
    const t_project_window_factory &factory = project_window_factory();
    if (!factory || !account) {
        const QString error = QStringLiteral("Internal Error: the project window is not built yet");
        if (t_document *document = project->owner_document())
            document->log(error);
        ui_services().show_error(error);
        return nullptr; // freeing the project closes its document again
    }
    t_project_client *opened = project.get();
    ui_services().begin_busy(); // the window lowers it when it is first shown
    t_base_app *window = factory(std::move(project));
    opened->set_window(window);
    account->add_project_window(window);
    return opened;
}

void t_project_client::create_new_project(t_root_account &account)
{
    t_server *server = account.klient_server();
    t_client_installed_data_class *catalogue = server ? server->catalogue() : nullptr;
    if (!catalogue) {
        ui_services().show_information(
            QStringLiteral("known bug : project is missing internal data , caused by dual server logins"));
        return;
    }
    t_node_able *templates = qobject_cast<t_node_able *>(
        catalogue->subs()->find_by_name(QStringLiteral("project_templates")));
    t_chosen_items chosen;
    if (!templates || !ui_services().choose_from_list(templates, chosen) || !chosen.selected)
        return;
    const QString template_key = chosen.selected->key();

    t_project_title_request request;
    request.account = &account;
    request.folder = account.my_folders();
    try {
        request.folder_path = server->new_service()->exec_default_project_folder(
            *account.session(), *account.group_account_info(), request.title);
    } catch (const std::exception &e) {
        account.log(failure_text(e));
        return;
    }
    if (!ui_services().project_title_dialog(request) || !request.folder)
        return;
    // The dialog checks the title as it is typed; it becomes a folder and file name on the
    // server, so it is checked again here whoever answered.
    if (!is_valid_project_title(request.title)) {
        ui_services().show_information(project_title_rule_text());
        return;
    }
    auto *parent = qobject_cast<t_directory *>(request.folder);
    if (!parent)
        return;
    // A project of that name open there already comes to the front; nothing is made over it.
    const QString document_name = request.title + QStringLiteral(".project");
    if (server->bring_open_project_forward(
            account, t_directory::join_path(parent->sub_folder_location(request.title), document_name)))
        return;
    t_directory *folder = parent->create_sub_directory(request.title);
    if (!folder)
        return;

    // The document joins the folder only once the server has made the project.
    const bool created = account.session_call([&](INuvel &service, t_soap_session &session) {
        service.exec_create_project_from_template(session, *account.group_account_info(), request.title,
                                                  request.title, template_key);
        return session.error_number == 0;
    });
    if (!created)
        return;
    t_document *document = folder->list()->add_document(document_name, folder);
    if (!document)
        return;
    QString error;
    server->open_project(error, document);
}

t_document *t_project_client::owner_document() const
{
    return m_owner_document.data();
}

t_root_account *t_project_client::root_account() const
{
    const t_directory *folder = m_owner_document ? m_owner_document->get_directory() : nullptr;
    return folder ? folder->root_account() : nullptr;
}

t_server *t_project_client::server() const
{
    t_root_account *account = root_account();
    return account ? account->klient_server() : nullptr;
}

t_root_account &t_project_client::account() const
{
    t_root_account *account = root_account();
    if (!account)
        throw t_error(QStringLiteral("Internal Error: the project has lost its account"));
    return *account;
}

std::unique_ptr<INuvel> t_project_client::new_service() const
{
    t_server *owner = account().klient_server();
    if (!owner)
        throw t_error(QStringLiteral("Internal Error: the project has lost its server"));
    return owner->new_service();
}

t_installed_data *t_project_client::get_catalogue() const
{
    t_server *owner = server();
    t_installed_data *catalogue = owner ? owner->catalogue() : nullptr;
    if (!catalogue)
        ui_services().show_information(
            QStringLiteral("known bug : project is missing internal data , caused by dual server logins"));
    return catalogue;
}

t_computer_language *t_project_client::language() const
{
    return m_language.data();
}

t_node_able *t_project_client::catalogue_group(const QString &name) const
{
    const t_installed_data *catalogue = get_catalogue();
    if (!catalogue)
        return nullptr;
    auto *group = qobject_cast<t_node_able *>(catalogue->subs()->find_by_name(name));
    if (!group)
        ui_services().show_error(QStringLiteral("Internal Error: the catalogue has no \"%1\"").arg(name));
    return group;
}

bool t_project_client::is_modified() const
{
    return project_header->is_modified;
}

void t_project_client::set_modified(bool value)
{
    project_header->is_modified = value;
    refresh_window();
}

void t_project_client::refresh_window()
{
    if (m_window)
        m_window->refresh_view();
}

bool t_project_client::ask_save_project()
{
    if (!is_modified() && !any_file_modified())
        return true;
    switch (ui_services().ask_yes_no_cancel(QStringLiteral("Project Modified"),
                                            QStringLiteral("Save changes to project : ")
                                                + source_file_part(project_header->name) + QStringLiteral(" ?"))) {
    case 0:
        return save_project();
    case 1:
        return true;
    default:
        return false;
    }
}

bool t_project_client::can_close()
{
    return ask_save_project() && !m_is_busy;
}

bool t_project_client::save_project()
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered() || !store_modified_files())
        return false;
    // The reply goes into a copy first: the project's own records are updated from it in
    // place, so that nothing a page or the targets panel holds is freed.
    const std::unique_ptr<t_soap_record> sent = clone();
    auto &reply = static_cast<t_soap_project_base &>(*sent);
    bool saved = false;
    try {
        saved = new_service()->exec_save_project(*m_project_message, reply, *account().group_account_info());
    } catch (const std::exception &e) {
        account().log(failure_text(e));
        return false;
    }
    if (!saved)
        return false;
    take_saved_records(reply);
    set_modified(false);
    return true;
}

void t_project_client::take_saved_records(t_soap_project_base &reply)
{
    fill_missing_parts(reply);
    project_header->assign(*reply.project_header);
    merge_records_in_place<t_soap_source>(
        *array_source, *reply.array_source, [](const t_soap_source &file) { return file.name; },
        [this](std::unique_ptr<t_soap_source> file) {
            if (m_window) {
                m_window->close_file_page(file.get());
                m_window->remove_item_node(file.get());
            }
            m_retired.push_back(std::move(file));
        });
    merge_records_in_place<t_soap_target>(
        *array_target, *reply.array_target, [](const t_soap_target &target) { return target.object_field_board->key; },
        [this](std::unique_ptr<t_soap_target> target) {
            if (m_window)
                m_window->remove_item_node(target.get());
            m_retired.push_back(std::move(target));
        });
}

bool t_project_client::save_modified_files()
{
    const t_project_busy_guard busy(*this);
    return busy.entered() && store_modified_files();
}

bool t_project_client::store_modified_files()
{
    for (int i = 0; i < array_source->length(); ++i) {
        t_soap_source &file = array_source->get_item(i);
        // A file that was never read has no text to save, and a deleted one is no longer the
        // project's.
        if (file.is_modified && file.is_loaded && !file.is_deleted && !store_source(file))
            return false;
    }
    if (!m_window)
        return true;
    const t_project_callback_scope callbacks(*this);
    return m_window->save_window_files();
}
