/*
 * Writes a target's program-memory output to a local file, either under a given name or under one
 * picked in the save dialog. save_output_with_dialog looks up the target's compiler in the host's
 * catalogue to get the extension. It builds the proposed name with proposed_output_name and passes
 * the chosen name to save_output_locally. Every failure is reported in an error or exception
 * window before false is returned.
 */
#include "save_output.h"

#include "source_display_name.h"
#include "target_output.h"
#include "upload_host.h"

#include "model/catalogue/architecture_lists.h"
#include "model/catalogue/architectures.h"
#include "model/catalogue/installed_data.h"
#include "tables/byte_list.h"
#include "tables/quorbix_error.h"
#include "tables/utility_routines.h"
#include "model/ui_services.h"
#include "protocol/soap_records.h"

#include <QFileInfo>

bool save_output_locally(const t_soap_target &target, const QString &file_name)
{
    // om_program selects the program-memory output; a target without one is refused before any
    // file is opened.
    const t_soap_target_output_content *output = find_output_content(target, om_program);
    if (!output) {
        ui_services().show_error(QStringLiteral("could not locate required output type"));
        return false;
    }
    bool saved = false;
    try {
        saved = save_byte_list_to_file(output->content, file_name);
    } catch (const t_error &) {
        // A failed write shows the same error window as a false result from
        // save_byte_list_to_file.
        saved = false; // not a byte list: nothing is written
    }
    if (!saved)
        ui_services().show_error(
            QStringLiteral("Cannot save the program locally.\r\nTry executing Ctrl+C in the terminal window?"));
    return saved;
}

QString proposed_output_name(const QString &document, const QString &extension)
{
    // The extension comes with or without its dot; one that would be more than a plain file
    // name's end is left out.
    const QString bare_extension = extension.startsWith(QLatin1Char('.')) ? extension.mid(1) : extension;
    const QString ending = is_plain_file_name(bare_extension) ? QLatin1Char('.') + bare_extension : QString();
    const QString base = QFileInfo(source_file_part(document)).completeBaseName();
    const QString name = base + ending;
    // Example: "src\main.qbc" with ".hex" gives bare "hex", base "main" and "main.hex"; a document
    // ending in a separator has an empty base and gives "program.hex".
    return is_plain_file_name(name) && !base.isEmpty() && base != QLatin1String(".")
               ? name
               : QStringLiteral("program") + ending;
}

bool save_output_with_dialog(const t_upload_host &host, const t_soap_target &target)
{
    const t_installed_data *catalogue = host.catalogue();
    const t_compiler *compiler = nullptr;
    try {
        if (!catalogue)
            throw t_error(QStringLiteral("The server's catalogue is not loaded."));
        // A lookup failure raised as a t_error takes the same exception-window path as a missing
        // catalogue.
        compiler = static_cast<const t_compiler *>(catalogue->compilers()->find_by_key(target.object_field_compiler->key));
    } catch (const t_error &error) {
        ui_services().show_exception(error.text());
        return false;
    }
    const QString proposed = proposed_output_name(host.cache_key().document, compiler->elf_ext());
    const QString file_name = ui_services().choose_file_to_save(proposed, QStringLiteral("elf"));
    // An empty name means the dialog was cancelled; nothing is saved and no error is shown.
    if (file_name.isEmpty())
        return false;
    return save_output_locally(target, file_name);
}
