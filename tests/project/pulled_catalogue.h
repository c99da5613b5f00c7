#pragma once

#include <QString>

class INuvel;
class t_soap_session;

// Asks a server for its catalogue tables and board pictures through the given service, as a
// logged-in client does, and leaves them in the cache folder through the client's own catalogue
// cache. False with the reason when the server sends no tables or the cache cannot take them.
bool pull_catalogue_into(INuvel &service, t_soap_session &session, const QString &cache_dir, QString &error);
