#pragma once

#include <QString>

class t_board;
class t_installed_data;
class t_soap_target;
class t_soap_target_output_content;

// The first output content of the target for the memory (0 program memory, 1 EEPROM, 2 ELF);
// none when the target has none.
const t_soap_target_output_content *find_output_content(const t_soap_target &target, int memory_type);

// The refusal of an upload whose target has no output for the memory.
QString no_output_text(int memory_type);

// The catalogue's board of the target; none when there is no catalogue or it lacks the board.
const t_board *find_target_board(const t_installed_data *catalogue, const t_soap_target &target);
