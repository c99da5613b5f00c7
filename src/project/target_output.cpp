/*
 * Looks up what an upload needs from a target: its output content for a memory, the refusal text
 * when that output is missing, and its board in the catalogue.
 */
#include "target_output.h"

#include "model/catalogue/hardware.h"
#include "model/catalogue/hardware_lists.h"
#include "model/catalogue/installed_data.h"
#include "model/catalogue/programmers.h"
#include "protocol/soap_records.h"

const t_soap_target_output_content *find_output_content(const t_soap_target &target, int memory_type)
{
    const t_soap_array_target_output_content &outputs = *target.array_target_output_content;
    // A linear scan that returns the first match, so later outputs for the same memory are never
    // returned.
    for (int i = 0; i < outputs.length(); ++i) {
        if (outputs.get_item(i).output_memory == memory_type)
            return &outputs.get_item(i);
    }
    return nullptr;
}

QString no_output_text(int memory_type)
{
    const QStringList &names = t_programmer_flags::memory_names();
    // A memory number outside the name list is shown as its number; for example, -1 gives "The
    // target has no -1 output to upload."
    const QString name = memory_type >= 0 && memory_type < names.size() ? names.at(memory_type) : QString::number(memory_type);
    return QStringLiteral("The target has no %1 output to upload.").arg(name);
}

const t_board *find_target_board(const t_installed_data *catalogue, const t_soap_target &target)
{
    if (!catalogue)
        return nullptr;
    // find_key's result is cast to a board without a check.
    return static_cast<const t_board *>(catalogue->boards()->find_key(target.object_field_board->key));
}
