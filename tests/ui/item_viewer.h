#pragma once

#include "ui/editors/form_listable_edit_base.h"

#include <QApplication>

// The item's editor window on the screen, viewer or editor; none when no window shows it.
// Windows that closed are gone first.
inline Tfrm_listable_edit_base *viewer_of(const t_list_able *item)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *shown = qobject_cast<Tfrm_listable_edit_base *>(window);
        if (shown && shown->isVisible() && shown->item() == item)
            return shown;
    }
    return nullptr;
}
