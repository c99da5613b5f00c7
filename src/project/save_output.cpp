#include "save_output.h"

#include "target_output.h"
#include "upload_host.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/installed_data.h"
#include "tables/byte_list.h"
#include "tables/quorbix_error.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QFileInfo>

bool save_output_locally(const t_soap_target &target, const QString &file_name)
{
    const t_soap_target_output_content *output = find_output_content(target, om_program);
    if (!output) {
        ui_services().show_error(QStringLiteral("could not locate required output type"));
        return false;
    }
    bool saved = false;
    try {
        saved = save_byte_list_to_file(output->content, file_name);
    } catch (const t_error &) {
        saved = false; // not a byte list: nothing is written
    }
    if (!saved)
        ui_services().show_error(
            QStringLiteral("Cannot save the program locally.\r\nTry executing Ctrl+C in the terminal window?"));
    return saved;
}

bool save_output_with_dialog(const t_upload_host &host, const t_soap_target &target)
{
    const t_installed_data *catalogue = host.catalogue();
    const t_compiler *compiler = nullptr;
    try {
        if (!catalogue)
            throw t_error(QStringLiteral("The server's catalogue is not loaded."));
        compiler = static_cast<const t_compiler *>(catalogue->compilers()->find_by_key(target.object_field_compiler->key));
    } catch (const t_error &error) {
        ui_services().show_exception(error.text());
        return false;
    }
    // The extension comes with or without its dot.
    QString extension = compiler->elf_ext();
    if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    const QString proposed = QFileInfo(host.cache_key().document).completeBaseName() + extension;
    const QString file_name = ui_services().choose_file_to_save(proposed, QStringLiteral("elf"));
    if (file_name.isEmpty())
        return false;
    return save_output_locally(target, file_name);
}
