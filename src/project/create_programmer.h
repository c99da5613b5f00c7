#pragma once

#include <QString>

#include <memory>

class t_programmer;
class t_programmer_software;
class t_soap_target;
class t_upload_host;

// The tool for a catalogue programmer's key, compared exactly (letter case included); none for
// a key that names no tool.
std::unique_ptr<t_programmer_software> create_programmer(const QString &key);

// The command line that the targets panel shows for the target's upload of the memory: the
// tool's program and its filled arguments, as the tool would run them.
QString build_programmer_command_preview(const t_programmer_software &tool, const t_upload_host &host,
                                         int memory_type, const t_programmer &programmer,
                                         const t_soap_target &target);
