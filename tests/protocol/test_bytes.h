#pragma once

#include "protocol/binary_node.h"

#include <QByteArray>

#include <initializer_list>
#include <memory>

// Bytes from hexadecimal text; blanks, commas and line breaks are ignored.
inline QByteArray hex_bytes(const char *text)
{
    QByteArray digits(text);
    digits.replace(' ', "").replace(',', "").replace('\n', "");
    return QByteArray::fromHex(digits);
}

// A reply message ROOT / Body / target / operation holding the given nodes.
inline QByteArray reply_message(std::initializer_list<t_binary_node *> values,
                                const QByteArray &target = "INuvel",
                                const QByteArray &operation = "exec_op")
{
    auto root = t_binary_node::make_object("ROOT");
    t_binary_node &body = root->add(t_binary_node::make_object("Body"));
    t_binary_node &service = body.add(t_binary_node::make_object(target));
    t_binary_node &call = service.add(t_binary_node::make_object(operation));
    for (t_binary_node *value : values)
        call.add(std::unique_ptr<t_binary_node>(value));
    return encode_binary_node(*root);
}
