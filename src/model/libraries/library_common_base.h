#pragma once

#include "model/list_of_nodes.h"
#include "model/node_able.h"

#include <QString>

#include <memory>

class t_soap_system_library;

// A library (an archive of compiled code that projects can link) registered on a server. The
// client reads libraries from the server whenever it needs them and caches none.
class t_library_common_base : public t_node_able
{
    Q_OBJECT
    Q_PROPERTY(QString header_filename READ header_filename WRITE set_header_filename)
    Q_PROPERTY(QString root READ root WRITE set_root)
    Q_PROPERTY(bool is_system READ is_system WRITE set_is_system)
    Q_PROPERTY(bool is_ood READ is_ood WRITE set_is_ood)

public:
    explicit t_library_common_base(t_log_callback log_handler);
    ~t_library_common_base() override;

    const QString &header_filename() const { return m_header_filename; }
    void set_header_filename(const QString &value) { m_header_filename = value; }
    // The library's file on the server.
    const QString &root() const { return m_root; }
    void set_root(const QString &value) { m_root = value; }
    bool is_system() const { return m_is_system; }
    void set_is_system(bool value) { m_is_system = value; }
    bool is_ood() const { return m_is_ood; }
    void set_is_ood(bool value) { m_is_ood = value; }
    // The account a project registers a new library for.
    const QString &account_key() const { return m_account_key; }
    void set_account_key(const QString &value) { m_account_key = value; }
    // The libraries it depends on (not owned).
    t_list_of_nodes *depends() const { return m_depends.get(); }

    // The library into its service record and back: key, name, description, header_filename,
    // root as filename, is_system and is_ood. Whether the server shows the library to every
    // user (is_public) goes back as it came, so that an edit never withdraws a library.
    void to_soap(t_soap_system_library &record) const;
    void from_soap(const t_soap_system_library &record);

private:
    std::unique_ptr<t_list_of_nodes> m_depends;
    QString m_header_filename;
    QString m_root;
    bool m_is_system = false;
    bool m_is_ood = false;
    bool m_is_public = false;
    QString m_account_key;
};

class t_list_library_common_base : public t_list_of_nodes
{
    Q_OBJECT

public:
    using t_list_of_nodes::t_list_of_nodes;
};

// A new record filled from the library; the caller owns it.
std::unique_ptr<t_soap_system_library> soap_system_library_from(const t_library_common_base &library);
