/*
 * Keeps each frame class's window openers in a hash, where a later add replaces an earlier one,
 * and finds them by class name.
 */
#include "edit_frame_registry.h"

void t_edit_frame_registry::add(const QString &frame_class, t_edit_frame_windows windows)
{
    m_frames.insert(frame_class, std::move(windows));
}

const t_edit_frame_windows *t_edit_frame_registry::find(const QString &frame_class) const
{
    const auto it = m_frames.constFind(frame_class);
    return it == m_frames.constEnd() ? nullptr : &it.value();
}
