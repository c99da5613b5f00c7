/*
 * Puts a frame into its parent: as the next pane of a splitter, into the parent's layout, or into
 * a new margin-less vertical layout when the parent has none.
 */
#include "fill_parent.h"

#include <QLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWidget>

void fill_parent(QWidget *frame)
{
    QWidget *parent = frame->parentWidget();
    if (!parent)
        return;
    frame->setFont(parent->font());
    if (auto *splitter = qobject_cast<QSplitter *>(parent)) {
        splitter->addWidget(frame);
        return;
    }
    QLayout *layout = parent->layout();
    if (!layout) {
        layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(frame);
}
