#pragma once

#include "account_store.h"

#include "standin/operation_dispatch.h"

namespace standin {

// Sets the handlers of every operation the account store answers: login (replacing the
// built-in one), logout, hug, registration, member details, the member list, groups, folders,
// documents, projects and libraries. The store must outlive the dispatcher's use of them.
//
// Operations that take a session answer a session id that is not live with result false (or
// no result list) and the session record's error_number and error_message set; so are
// refused paths and administrator-only requests. The group account information the client
// sends along is not used: everything belongs to the session's member.
void install_account_handlers(t_operation_dispatcher &dispatcher, t_account_store &store);

} // namespace standin
