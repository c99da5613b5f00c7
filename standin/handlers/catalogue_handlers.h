#pragma once

#include "standin/builtin_handlers.h"
#include "standin/catalogue/fixture_catalogue.h"
#include "standin/operation_dispatch.h"
#include "standin/common/session_directory.h"

namespace standin {

// Sets the handlers of the catalogue's operations:
// - exec_ping (in place of the builtin one): the identity's implementation name and GUID (a
//   fresh GUID when it has none) and the catalogue's data counter as the data version;
// - exec_pull_system_data, exec_pull_images, exec_pull_boad_image: the tables (file name and
//   plain datapacket XML, in the client's load order) and the board pictures (file name and
//   byte list), for a valid session only;
// - exec_modify_named_item, exec_update_board, exec_update_architecture, exec_update_compiler:
//   administrators' edits, allowed only when the session's member is an administrator on this
//   server. A refused request answers false with the reason in the session's error_number and
//   error_message; a done one answers true with the record as the catalogue now holds it.
// The catalogue and the directory must outlive the dispatcher.
void install_catalogue_handlers(t_operation_dispatcher &dispatcher, t_fixture_catalogue &catalogue,
                                const t_session_directory &directory, t_server_identity identity);

} // namespace standin
