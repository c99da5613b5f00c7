/*
 * Keeps the typed-password masks in a vector sorted longest first, and ties each mask's life to a
 * move-only t_entry that carries its id. add builds the mask and inserts it before the first
 * shorter one. Destroying or overwriting an entry removes its id from the process-wide registry
 * that typed_password_masks() returns. masked runs the text through every mask in that order.
 */
#include "typed_password_masks.h"

#include <algorithm>
#include <utility>

t_typed_password_masks::t_entry::~t_entry()
{
    // An id of 0 marks an empty or moved-from entry; ids start at 1 because ++m_last_id runs
    // before use, so 0 never names a held mask.
    if (m_id != 0)
        typed_password_masks().remove(m_id);
}

t_typed_password_masks::t_entry::t_entry(t_entry &&other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{}

t_typed_password_masks::t_entry &t_typed_password_masks::t_entry::operator=(t_entry &&other) noexcept
{
    if (this != &other) {
        if (m_id != 0)
            typed_password_masks().remove(m_id);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

t_typed_password_masks::t_entry t_typed_password_masks::add(const QString &password)
{
    t_password_mask mask(password);
    if (mask.is_empty())
        return t_entry();
    // Longest first: a password that holds another (Secret_12 after Secret_1) is masked whole
    // before the shorter one could cut it and leave its rest to show.
    const auto place = std::find_if(m_masks.begin(), m_masks.end(),
                                    [&mask](const t_held &held) { return held.mask.length() < mask.length(); });
    m_masks.insert(place, {++m_last_id, std::move(mask)});
    return t_entry(m_last_id);
}

void t_typed_password_masks::remove(quint64 id)
{
    m_masks.erase(std::remove_if(m_masks.begin(), m_masks.end(), [id](const t_held &held) { return held.id == id; }),
                  m_masks.end());
}

QString t_typed_password_masks::masked(const QString &text) const
{
    QString result = text;
    for (const t_held &held : m_masks)
        result = held.mask.masked(result);
    return result;
}

QStringList t_typed_password_masks::masked(const QStringList &lines) const
{
    QStringList result = lines;
    for (const t_held &held : m_masks)
        result = held.mask.masked(result);
    return result;
}

t_typed_password_masks &typed_password_masks()
{
    static t_typed_password_masks masks;
    return masks;
}
