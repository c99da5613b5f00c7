/*
 * Answers whether a service list holds a live record with a given key or name. Each search hands
 * has_live_record a predicate; the helper rejects a list without records, skips elements that are
 * not key items or are marked deleted, and stops at the first match.
 */
#include "soap_array_search.h"

#include "protocol/soap_list.h"
#include "protocol/soap_records.h"

#include <algorithm>
#include <functional>

namespace {

bool has_live_record(const t_soap_list &records, const std::function<bool(const t_soap_key_item &)> &matches)
{
    if (!records.holds_records())
        return false;
    for (int i = 0; i < records.length(); ++i) {
        const auto *record = dynamic_cast<const t_soap_key_item *>(&records.record_at(i));
        if (record && !record->is_deleted && matches(*record))
            return true;
    }
    return false;
}

const QString *name_of(const t_soap_key_item &record)
{
    const auto *named = dynamic_cast<const t_soap_named_item *>(&record);
    return named ? &named->name : nullptr;
}

QString file_name_part(const QString &path)
{
    // The cut is the later of the last backslash and the last slash; with neither, both are -1 and
    // mid(0) keeps the whole path, while "a\b/c.txt" gives "c.txt".
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

} // namespace

bool soap_array_has_key(const QString &key, const t_soap_list &records)
{
    return has_live_record(records, [&key](const t_soap_key_item &record) { return record.key == key; });
}

bool soap_array_has_name(const QString &name, const t_soap_list &records)
{
    return has_live_record(records, [&name](const t_soap_key_item &record) {
        const QString *own = name_of(record);
        return own && *own == name;
    });
}

bool soap_array_has_name_ci(const QString &name, const t_soap_list &records)
{
    // Lowered once here; each record's name is lowered per comparison.
    const QString wanted = name.toLower();
    return has_live_record(records, [&wanted](const t_soap_key_item &record) {
        const QString *own = name_of(record);
        return own && file_name_part(*own).toLower() == wanted;
    });
}
