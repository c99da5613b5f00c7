#pragma once

#include "request_check.h"
#include "wire_node.h"

#include <optional>
#include <string>

namespace standin {

// Room for the rest of a listing's reply (its envelope and the call's records sent back).
inline constexpr std::size_t listing_reply_margin = 4096;

// A listing's array of the items `make_item` makes from `entries`, its bytes held of the reply
// budget before it is built. Each item is made and sized first and dropped again, so that a
// listing the budget cannot take costs no more than its entries; then the items are encoded
// one by one into the array, which holds their bytes alone. None, with the text to answer
// instead, when the budget cannot take the listing.
template<class t_entries, class t_make_item>
std::optional<t_wire_node> listing_within_budget(const t_call &call, std::string name, const t_entries &entries,
                                                 t_make_item make_item, std::string &refusal)
{
    std::size_t bytes = 0;
    for (const auto &entry : entries)
        bytes += encoded_size(make_item(entry));
    if (!call.hold_reply_bytes(bytes + listing_reply_margin, refusal))
        return std::nullopt;
    t_encoded_array array(std::move(name), bytes);
    for (const auto &entry : entries)
        array.add(make_item(entry));
    return array.take_node();
}

} // namespace standin
