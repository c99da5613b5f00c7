/*
 * Installs the member, storage and library handler groups on the dispatcher, all working on the
 * same store.
 */
#include "account_handlers.h"

#include "handler_support.h"

namespace standin {

void install_account_handlers(t_operation_dispatcher &dispatcher, t_account_store &store)
{
    install_member_handlers(dispatcher, store);
    install_storage_handlers(dispatcher, store);
    install_library_handlers(dispatcher, store);
}

} // namespace standin
