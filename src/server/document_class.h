#pragma once

#include "model/base_document.h"

class t_directory;

// A document in one of an account's server folders. A document whose name ends in ".project"
// (in any letter case) opens as a project through the account's server.
class t_document : public t_base_document
{
    Q_OBJECT

public:
    t_document(t_log_callback log_handler, const QString &name);

    bool can_open() const override;

    // The folder that holds the document.
    t_directory *get_directory() const;
    void set_directory(t_directory *folder);
    // The document as the server addresses it: its folder's location, "\" and its name
    // ("\blink.project" in the top folder).
    QString server_path() const;
};
