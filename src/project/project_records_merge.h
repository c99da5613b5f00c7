#pragma once

#include "protocol/soap_list.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Takes a server's reply list into a list whose records others point at (editor pages at
// source files, the targets panel at targets), without freeing any of them: each reply entry
// updates the record it describes in place, entries the record list lacked are added, and
// records the reply no longer lists leave the list alive, handed to `retire`. The list takes
// the reply's order.
//
// A reply entry describes the record with the same key; one the server has not keyed yet (or
// a record not keyed yet) describes the first free record of the same `identity` (a source
// file's name, a target's board). The reply's entries should have no missing parts
// (fill_missing_parts), so that updating in place never drops a nested record.
template <class T>
void merge_records_in_place(t_soap_record_list<T> &mine, const t_soap_record_list<T> &reply,
                            const std::function<QString(const T &)> &identity,
                            const std::function<void(std::unique_ptr<T>)> &retire)
{
    std::vector<std::unique_ptr<T>> old;
    while (mine.length() > 0)
        old.push_back(mine.take_item(0));
    const auto find = [&](const T &entry, bool by_key) -> int {
        for (size_t i = 0; i < old.size(); ++i) {
            if (!old[i])
                continue;
            const bool keys_known = !old[i]->key.isEmpty() && !entry.key.isEmpty();
            if (by_key ? keys_known && old[i]->key == entry.key
                       : !keys_known && identity(*old[i]) == identity(entry))
                return int(i);
        }
        return -1;
    };
    for (int j = 0; j < reply.length(); ++j) {
        const T &entry = reply.get_item(j);
        int match = find(entry, true);
        if (match < 0)
            match = find(entry, false);
        std::unique_ptr<T> record = match >= 0 ? std::move(old[size_t(match)]) : std::make_unique<T>();
        record->assign(entry);
        mine.append(std::move(record));
    }
    for (std::unique_ptr<T> &record : old) {
        if (record)
            retire(std::move(record));
    }
}
