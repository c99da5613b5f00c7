#pragma once

#include "tables/byte_list.h"
#include "protocol/soap_records.h"

#include <QByteArray>

// The bytes of a target's output of one memory type; empty when the target has none.
inline QByteArray output_of(const t_soap_target &target, t_soap_output_memory memory)
{
    for (int i = 0; i < target.array_target_output_content->length(); ++i) {
        const t_soap_target_output_content &output = target.array_target_output_content->get_item(i);
        if (output.output_memory == memory)
            return byte_list_to_text(output.content);
    }
    return {};
}
