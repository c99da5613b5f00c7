#pragma once

#include <QString>

class INuvel;
class t_soap_session;

// Asks a server for its catalogue tables and board pictures, as a logged-in client does, and
// leaves them in the cache folder as the catalogue pull does: each table, a plain datapacket
// on the wire, stored scrambled under its name; each picture's bytes in "images". False with
// the reason when the server sends no tables or a file cannot be written.
bool pull_catalogue_into(INuvel &service, t_soap_session &session, const QString &cache_dir, QString &error);
