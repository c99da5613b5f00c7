/*
 * Answers the grammar table folder as the application settings' data folder.
 */
#include "parsers_environment.h"

#include "model/app_settings.h"

QString grammar_tables_folder()
{
    return app_configurations().get_data_dir();
}
