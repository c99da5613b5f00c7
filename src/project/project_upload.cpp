// Uploads of the open project: through a programmer tool, through the bootloader library, the
// local project cache, a saved output and the simulator. They come with their own issue; until
// they are wired in here each one says so, loudly.
#include "project_client.h"

#include "project_busy_guard.h"

#include "model/ui_services.h"
#include "server/document_class.h"

void t_project_client::report_upload_not_built(const QString &operation)
{
    const QString error = QStringLiteral("Internal Error: uploading is not built yet");
    if (m_owner_document)
        m_owner_document->log(error + QStringLiteral(" (") + operation + QLatin1Char(')'));
    ui_services().show_error(error);
}

bool t_project_client::upload_with_programmer(t_soap_target &, t_programmer *, t_programmer_flags *)
{
    const t_project_busy_guard busy(*this);
    if (busy.entered())
        report_upload_not_built(QStringLiteral("upload_with_programmer"));
    return false;
}

void t_project_client::get_programmer_command(t_soap_target &, t_programmer *, QString &text, t_programmer_flags *)
{
    text.clear();
    report_upload_not_built(QStringLiteral("get_programmer_command"));
}

int t_project_client::upload_memory(t_soap_target &, const QString &)
{
    const t_project_busy_guard busy(*this);
    if (busy.entered())
        report_upload_not_built(QStringLiteral("upload_memory"));
    return -1;
}

void t_project_client::save_output_locally(t_soap_target &, const QString &)
{
    report_upload_not_built(QStringLiteral("save_output_locally"));
}

QString t_project_client::get_cache_folder()
{
    report_upload_not_built(QStringLiteral("get_cache_folder"));
    return {};
}

QString t_project_client::get_cache_file_path()
{
    report_upload_not_built(QStringLiteral("get_cache_file_path"));
    return {};
}

bool t_project_client::ensure_cache_folder()
{
    report_upload_not_built(QStringLiteral("ensure_cache_folder"));
    return false;
}

void t_project_client::start_simulator()
{
    const t_project_busy_guard busy(*this);
    if (busy.entered())
        report_upload_not_built(QStringLiteral("start_simulator"));
}

void t_project_client::stop_execution()
{
    // No programmer tool runs before uploads are wired in: Stop finds nothing to end.
    ui_services().beep();
}
