/*
 * A plain-text edit that refuses clipboard or drop data with no formats, both when asked whether
 * it can paste and when pasting.
 */
#include "text_box.h"

#include <QMimeData>

namespace {

bool carries_something(const QMimeData *source)
{
    // A null source counts as empty too.
    return source && !source->formats().isEmpty();
}

} // namespace

t_text_box::t_text_box(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

bool t_text_box::canInsertFromMimeData(const QMimeData *source) const
{
    return carries_something(source) && QPlainTextEdit::canInsertFromMimeData(source);
}

void t_text_box::insertFromMimeData(const QMimeData *source)
{
    if (carries_something(source))
        QPlainTextEdit::insertFromMimeData(source);
}
