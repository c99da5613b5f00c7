#pragma once

#include <QtGlobal>

// The service's enumerations. They are held in 32 bits and travel as their ordinal; a value
// beyond the last one named here is kept as it came.
enum t_soap_update_class : qint32 {
    t_uc_unknown,
    t_uc_library,
    t_uc_project_template,
    t_uc_file_types,
    t_uc_base_compiler,
    t_uc_compiler,
    t_uc_architecture,
    t_uc_board,
    t_uc_family,
    t_uc_device,
    t_uc_manufacturer,
    t_uc_programming_language,
    t_uc_source_template,
    t_uc_category_of_option,
    t_uc_option
};

enum t_soap_record_action : qint32 { ra_create, ra_update, ra_delete };

enum t_soap_directory_type : qint32 {
    dt_user_root,
    dt_shortcut,
    dt_folders,
    dt_user_groups_root,
    dt_group_root,
    dt_group_member_root
};

enum t_soap_output_memory : qint32 { om_program, om_eeprom, om_elf };
