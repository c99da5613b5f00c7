#pragma once

#include "model/list_able.h"

#include <QPointer>

class t_base_directory;

// A document in a server-side folder.
class t_base_document : public t_list_able
{
    Q_OBJECT

public:
    explicit t_base_document(t_log_callback log_handler);

    // The project picture for a name ending exactly in ".project", the document one otherwise.
    int image_index() const override;

    bool is_open = false;
    // The folder that holds the document.
    t_base_directory *folder() const;
    void set_folder(t_base_directory *folder);

private:
    QPointer<t_base_directory> m_folder;
};
