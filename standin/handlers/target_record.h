#pragma once

#include "standin/build/build_request.h"
#include "standin/wire_node.h"

#include <QByteArray>
#include <QList>
#include <QMap>

namespace standin {

// The build options that a compile base data's project header and a target carry: the project's
// first, then the target's; entries marked deleted are left out.
t_build_options build_options_of(const t_wire_node *project_header, const t_wire_node *target);

// The board and compiler keys of a target record.
QString board_key_of(const t_wire_node &target);
QString compiler_key_of(const t_wire_node &target);

// Replaces the target's execution records with one per tool run (name, command, output lines).
void put_executions(t_wire_node &target, const QList<t_tool_run> &runs);

// Replaces the target's output contents: per memory type (PROGRAM 0, EEPROM 1, ELF 2) the
// bytes as a byte list. No outputs leaves the list empty.
void put_outputs(t_wire_node &target, const QMap<int, QByteArray> &outputs);

} // namespace standin
