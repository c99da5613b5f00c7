// Uploads of the open project: it is the host the upload roads ask for the client's settings,
// its catalogue, its place in the local project cache, its window's output and its flags; the
// entry points hold the project busy for as long as they run.
#include "project_client.h"

#include "project_busy_guard.h"
#include "save_output.h"
#include "upload_class.h"

#include "model/base_app.h"
#include "model/ui_services.h"
#include "server/client_installed_data_class.h"
#include "server/directory_class.h"
#include "server/document_class.h"
#include "server/klient_class.h"
#include "server/root_account_class.h"
#include "server/server_class.h"
#include "tables/contained_process.h"

namespace {

const t_klient *client_of(const t_server *server)
{
    return server ? server->klient() : nullptr;
}

// Said once in the log, at the first upload or run: the tools and programs cannot be contained
// here, and their runs fall back to ending their process group.
void log_uncontained_runs(const t_root_account *account)
{
    if (!account)
        return;
    const QString notice = t_contained_process::take_containment_notice();
    if (!notice.isEmpty())
        account->log(notice);
}

} // namespace

QString t_project_client::tools_folder() const
{
    const t_klient *client = client_of(server());
    return client ? client->path_execute : QString();
}

QString t_project_client::upload_file_name() const
{
    const t_klient *client = client_of(server());
    return client ? client->upload_filename : QString();
}

t_installed_data *t_project_client::catalogue() const
{
    // Quiet: an upload without a catalogue reports the board it cannot find.
    const t_server *owner = server();
    return owner ? owner->catalogue() : nullptr;
}

t_project_cache_key t_project_client::cache_key() const
{
    t_project_cache_key key;
    if (const t_server *owner = server())
        key.server = owner->address_port();
    if (const t_root_account *account = root_account())
        key.account = account->name();
    if (const t_document *document = owner_document()) {
        key.document = document->name();
        if (const t_directory *folder = document->get_directory())
            key.folder = folder->location();
    }
    return key;
}

void t_project_client::begin_output_section(const QString &text)
{
    if (m_window)
        m_window->begin_output_section(text);
}

void t_project_client::add_output_line(const QString &text)
{
    if (m_window)
        m_window->add_output_line(text);
}

void t_project_client::subtask_begin(const QString &text, int step_count)
{
    if (m_window)
        m_window->subtask_begin(text, step_count);
}

void t_project_client::task_result(bool ok)
{
    if (m_window)
        m_window->task_result(ok);
}

void t_project_client::task_end()
{
    if (m_window)
        m_window->task_end();
}

void t_project_client::set_busy(bool)
{
    // The busy guard of the entry point that started the upload holds the project busy from
    // its start to its end; an upload admitted as a callback of a running operation must not
    // end that operation's busy state.
}

void t_project_client::set_continue(bool do_continue)
{
    m_do_continue = do_continue;
}

void t_project_client::upload_with_programmer(t_soap_target &target, const t_programmer &programmer,
                                              const t_programmer_flags &settings_row)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return;
    log_uncontained_runs(root_account());
    m_upload.upload_with_programmer(target, programmer, settings_row);
}

QString t_project_client::get_programmer_command(const t_soap_target &target, const t_programmer &programmer,
                                                 const t_programmer_flags &settings_row) const
{
    return m_upload.get_programmer_command(target, programmer, settings_row);
}

int t_project_client::upload_memory(t_soap_target &target, const QString &memory_name)
{
    const t_project_busy_guard busy(*this);
    if (!busy.entered())
        return -1;
    log_uncontained_runs(root_account());
    return m_upload.upload_memory(target, memory_name);
}

int t_project_client::upload_memory_through_upload_class(t_soap_target &target, const QString &memory_name)
{
    return upload_with_bootloader(*this, target, memory_name);
}

bool t_project_client::has_output_memory(const t_soap_target &target, const QString &memory_name) const
{
    return ::has_output_memory(target, memory_name);
}

bool t_project_client::save_output_locally(const t_soap_target &target, const QString &file_name) const
{
    return ::save_output_locally(target, file_name);
}

bool t_project_client::save_hex(const t_soap_target &target) const
{
    return save_output_with_dialog(*this, target);
}

QString t_project_client::get_cache_folder() const
{
    return cache_folder(*this);
}

QString t_project_client::get_cache_file_path() const
{
    return cache_file_path(*this);
}

bool t_project_client::ensure_cache_folder(QString &error_text) const
{
    return ::ensure_cache_folder(*this, error_text);
}

void t_project_client::start_simulator()
{
    const t_project_busy_guard busy(*this);
    if (busy.entered())
        m_upload.start_simulator();
}

void t_project_client::stop_execution()
{
    m_upload.stop_execution();
}

bool t_project_client::is_executing() const
{
    return m_upload.is_executing();
}

t_programmer_software *t_project_client::running_programmer() const
{
    return m_upload.running_programmer();
}
