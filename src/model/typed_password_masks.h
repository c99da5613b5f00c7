#pragma once

#include "password_mask.h"

#include <QStringList>

#include <vector>

// The passwords the user typed for the accounts logged in now (and for a login or a password
// change under way), as masks. Whatever a server sent passes them here on its way into the log
// window, a message window or the output panel: those windows mask every text they are given
// with masked(), so no road to them can forget it. The data kept (an account's member record,
// a saved output) is never masked. GUI thread only.
class t_typed_password_masks
{
public:
    // A mask held in the registry for the entry's lifetime: an account keeps the one of its
    // login until it logs out; a call that sends a password holds one while it runs.
    class t_entry
    {
    public:
        t_entry() = default;
        ~t_entry();
        t_entry(t_entry &&other) noexcept;
        t_entry &operator=(t_entry &&other) noexcept;
        t_entry(const t_entry &) = delete;
        t_entry &operator=(const t_entry &) = delete;

    private:
        friend class t_typed_password_masks;
        explicit t_entry(quint64 id) : m_id(id) {}
        quint64 m_id = 0; // 0: holds nothing
    };

    // Holds the password's mask until the entry ends; an empty password holds nothing.
    [[nodiscard]] t_entry add(const QString &password);

    // The text, or the lines, with every held password masked.
    QString masked(const QString &text) const;
    QStringList masked(const QStringList &lines) const;

    // How many masks are held.
    int count() const { return int(m_masks.size()); }

    // A mask held, with a number that names it while its entry lives.
    struct t_held
    {
        quint64 id;
        t_password_mask mask;
    };
    // The masks held, the longest first.
    const std::vector<t_held> &held() const { return m_masks; }

private:
    void remove(quint64 id);

    std::vector<t_held> m_masks;
    quint64 m_last_id = 0;
};

// The program's one registry.
t_typed_password_masks &typed_password_masks();
