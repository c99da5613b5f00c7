#pragma once

#include "protocol/soap_records.h"

#include <QString>

#include <memory>
#include <type_traits>

// Fills the client's records and lists with distinct values through their field description,
// and writes them out as text, so a test can see whether a record came back from the stand-in
// as it was sent.
enum class t_fill_style {
    full,   // every nested record present, every list two elements
    sparse, // nested records absent, lists absent
};

void fill_record(t_soap_record &record, t_fill_style style, int &seed);
void fill_list(t_soap_list &list, t_fill_style style, int &seed);

template<class T>
std::unique_ptr<T> filled(t_fill_style style, int &seed)
{
    auto value = std::make_unique<T>();
    if constexpr (std::is_base_of_v<t_soap_record, T>)
        fill_record(*value, style, seed);
    else
        fill_list(*value, style, seed);
    return value;
}

QString dump_record(t_soap_record &record);
QString dump_list(const t_soap_list *list);

// Several values written out one after the other.
inline QString dump_value(t_soap_record &record) { return dump_record(record); }
inline QString dump_value(const t_soap_list &list) { return dump_list(&list); }
inline QString dump_value(const QString &text) { return u'"' + text + u'"'; }
template<class... T>
QString dump_all(T &...values)
{
    return (dump_value(values) + ...);
}
